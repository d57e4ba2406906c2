// REQUIRES: p4include, pna-backend
// A header or stack declared in a parser state is invalid (a stack empty)
// at each entry of that state, also when an if elsewhere in the parsers
// makes the front end move the state's declarations to the parser: the
// resets stay in the state, and a state that loops sees a fresh header.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/print-states.py %t/out.json | FileCheck %s
// CHECK: main_parser loop remove_header(t) set(scalars.meta_t.seen,?) extract(t) extract(a) -> loop accept
// CHECK: main_parser stack pop(st,0x2) extract(st) set(scalars.meta_t.li,?) -> stack accept
#include <core.p4>
#include <pna.p4>
header a_t { bit<8> v; }
struct headers_t { a_t a; a_t b; }
struct meta_t { bit<8> seen; bit<8> z; bit<32> li; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        if (istd.recirculated) { meta.z = 1; }
        transition select(meta.z) { 0: loop; default: stack; }
    }
    state loop {
        a_t t;
        meta.seen = meta.seen + (t.isValid() ? 8w1 : 8w0);
        pkt.extract(t);
        pkt.extract(hdr.a);
        transition select(hdr.a.v) { 1: loop; default: accept; }
    }
    state stack {
        a_t[2] st;
        pkt.extract(st.next);
        meta.li = st.lastIndex;
        transition select(st.last.v) { 1: stack; default: accept; }
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.a.v = meta.seen; hdr.b.v = (bit<8>) meta.li; }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
