// REQUIRES: p4include, pna-backend
// A key names one field of one header on the NIC: a stack element chosen
// at run time is read into a temporary before the table, both where the key
// says it and where a local the key names holds it, and so is its validity,
// also of a member of a union stack element; an element at a constant index
// stays in the key.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; [print(t['name'], *['.'.join(k['target']) for k in t['key']]) for t in json.load(open(sys.argv[1]))['pipelines'][0]['tables'] if t['key']]" %t/out.json | FileCheck --check-prefix=KEYS %s
// KEYS:      C.direct scalars.key_0
// KEYS-NEXT: C.by_local scalars.cur_0
// KEYS-NEXT: C.constant w{{\[}}1].bits
// KEYS-NEXT: C.validity scalars.key_1 scalars.key_2 w{{\[}}0].$valid$
// RUN: FileCheck %s < %t/out.json
#include <core.p4>
#include <pna.p4>

header w_t { bit<32> bits; }
header v_t { bit<16> tag; }
header_union u_t { w_t w; v_t v; }
struct headers_t { w_t[4] w; u_t[2] u; }
struct metadata_t { bit<2> i; bit<8> r; }

parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.w.next);
        pkt.extract(hdr.w.next);
        pkt.extract(hdr.u.next.v);
        transition accept;
    }
}

control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    bit<32> cur;
    bit<32> fixed;
    action set(bit<8> r) { meta.r = r; }
    table direct {
        key = { hdr.w[meta.i].bits : exact; }
        actions = { set; NoAction; }
        default_action = NoAction();
    }
    table by_local {
        key = { cur : ternary; }
        actions = { set; NoAction; }
        default_action = NoAction();
    }
    table constant {
        key = { fixed : exact; }
        actions = { set; NoAction; }
        default_action = NoAction();
    }
    table validity {
        key = {
            hdr.w[meta.i].isValid() : exact;
            hdr.u[meta.i[0:0]].v.isValid() : exact;
            hdr.w[0].isValid() : exact;
        }
        actions = { set; NoAction; }
        default_action = NoAction();
    }
    apply {
        direct.apply();
        cur = hdr.w[meta.i].bits;
        by_local.apply();
        fixed = hdr.w[1].bits;
        constant.apply();
        validity.apply();
    }
}
// Each temporary is read from the element the index picks.
// CHECK-COUNT-3: "op" : "dereference_header_stack"
// CHECK-NOT: "op" : "dereference_header_stack"
// CHECK: "op" : "dereference_union_stack"

control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.w); pkt.emit(hdr.u); }
}

PNA_NIC(P(), C(), D()) main;
