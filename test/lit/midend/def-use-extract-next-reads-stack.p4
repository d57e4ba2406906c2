// REQUIRES: p4include
// An extract into a stack's `next` writes the element the stack's index
// names, and the other elements keep what they held: it reads the stack.
// A copy into the stack just before it (a local copy, or the copy-in of a
// sub-parser's argument) was taken for dead, so the extract filled element
// 0 again and the elements copied in were lost.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/local.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna -DSUB -o %t/sub.json %s 2>/dev/null
// QUIET-NOT: {{warning:|error:}}
// RUN: python3 -c "import json,sys; [print(s['name'], o['op'], o['parameters'][0].get('op', ''), [p['value'] for p in (o['parameters'][0].get('parameters') or o['parameters'])]) for s in json.load(open(sys.argv[1]))['parsers'][0]['parse_states'] for o in s['parser_ops']]" %t/local.json | FileCheck --check-prefix=LOCAL %s
// RUN: python3 -c "import json,sys; [print(s['name'], o['op'], o['parameters'][0].get('op', ''), [p['value'] for p in (o['parameters'][0].get('parameters') or o['parameters'])]) for s in json.load(open(sys.argv[1]))['parsers'][0]['parse_states'] for o in s['parser_ops']]" %t/sub.json | FileCheck --check-prefix=SUB %s
// LOCAL:      start extract  ['st']
// LOCAL-NEXT: start primitive assign_header_stack ['ls_0', 'st']
// LOCAL-NEXT: start extract  ['ls_0']
// LOCAL-NEXT: start primitive assign_header_stack ['st', 'ls_0']
// SUB:      start extract  ['st']
// SUB:      s1 primitive assign_header_stack ['hdr_0_st', 'st']
// SUB-NEXT: s1 extract  ['hdr_0_st']
// SUB:      s2 primitive assign_header_stack ['hdr_0_st', 'st']
// SUB-NEXT: s2 extract  ['hdr_0_st']
#include <core.p4>
#include <pna.p4>

header S_t { bit<8> s; }
header O_t { bit<8> e; }
struct headers_t { S_t[2] st; O_t o; }
struct meta_t { }

#ifdef SUB
parser Sub(packet_in pkt, inout headers_t hdr, in bit<8> x) {
    state start {
        pkt.extract(hdr.st.next);
        pkt.extract(hdr.st.next);
        transition reject;
    }
}
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    Sub() sp;
    state start {
        pkt.extract(hdr.st.next);
        transition select(hdr.st.last.s) { 1: s1; default: s2; }
    }
    state s1 { sp.apply(pkt, hdr, 1); transition accept; }
    state s2 { sp.apply(pkt, hdr, 2); transition accept; }
}
#else
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    S_t[2] ls;
    state start {
        pkt.extract(hdr.st.next);
        ls = hdr.st;
        pkt.extract(ls.next);
        hdr.st = ls;
        transition accept;
    }
}
#endif
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.o.setValid();
        hdr.o.e = 0;
        if (istd.parser_error == error.StackOutOfBounds) { hdr.o.e = 3; }
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.o); pkt.emit(hdr.st); }
}
PNA_NIC(P(), C(), D()) main;
