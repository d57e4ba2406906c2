// REQUIRES: p4include, pna-backend
// A boolean field of a member of the last element of a header union stack
// is a select key the target reads as it is, alone or in a tuple: the
// transition key is the "union_stack_field" itself (it was moved into a
// temporary, which no operation can fill from such a field, and refused).
// A key that slices such a field or computes with it is refused, quoting
// the key as written and saying that the field can be a key only as it is.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(s['name'], len(s['parser_ops']), [(k['type'], k['value']) for k in s['transition_key']], [(t['value'], t['mask'], t['next_state']) for t in s['transitions']]) for s in d['parsers'][0]['parse_states']]" %t/out.json | FileCheck %s
// CHECK:      start 1 {{\[}}('union_stack_field', ['us', 'a', 'f'])] [('0x01', None, 'pair'), (None, None, None)]
// CHECK-NEXT: pair 1 {{\[}}('union_stack_field', ['us', 'a', 'f']), ('union_stack_field', ['us', 'a', 'pad'])] [('0x0103', None, 'pair'), ('0x0000', '0x0100', None), (None, None, 'noMatch')]
// RUN: %qzm-pna -O0 -o %t/o0.json %s
// RUN: %veska-json-check %t/o0.json
// RUN: %not %qzm-pna -DSLICE -o %t/slice.json %s 2>&1 | FileCheck --check-prefix=SLICE %s
// SLICE:     error: hdr.us.last.a.pad[3:0]: a field of the last element of a header union stack can be a select key on this target only as it is: the target reads it in no operation, so a key cannot slice it, cast it or compute with it
// SLICE-NOT: error:
// RUN: %not %qzm-pna -DSUM -o %t/sum.json %s 2>&1 | FileCheck --check-prefix=SUM %s
// SUM:     error: hdr.us.last.a.pad + 1: a field of the last element of a header union stack can be a select key on this target only as it is
// SUM-NOT: error:
#include <core.p4>
#include <pna.p4>
header f_t { bool f; bit<7> pad; }
header g_t { bit<8> g; }
header_union u_t { f_t a; g_t b; }
struct headers_t { u_t[2] us; }
struct meta_t { }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.us.next.a);
#if defined(SLICE)
        transition select(hdr.us.last.a.pad[3:0]) {
            1: pair;
#elif defined(SUM)
        transition select(hdr.us.last.a.pad + 1) {
            1: pair;
#else
        transition select(hdr.us.last.a.f) {
            true: pair;
#endif
            default: accept;
        }
    }
    state pair {
        pkt.extract(hdr.us.next.a);
        transition select(hdr.us.last.a.f, hdr.us.last.a.pad) {
            (true, 3): pair;
            (false, _): accept;
        }
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
