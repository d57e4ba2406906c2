// REQUIRES: p4include, pna-backend
// An element picked by a call (a register read, a function) is written,
// also when the value written tests a header's validity: the side-effect
// check of that value moved the walk's place in the assignment on, so the
// target no longer counted as written ("cannot be the target of an
// assignment", quoting the compiler's temporary).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
#include <core.p4>
#include <pna.p4>
header e_t { bit<8> x; }
struct H { e_t i; e_t[4] s; }
struct M { bit<8> v; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.i); pkt.extract(hdr.s.next); transition accept; }
}
bit<2> nxt(inout bit<8> v) { v = v + 1; return (bit<2>)v; }
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Register<bit<2>, bit<2>>(4) r;
    action a() { hdr.s[r.read(1)].x = (bit<8>)(bit<1>)hdr.i.isValid(); }
    table t { key = { hdr.i.x : exact; } actions = { a; } }
    apply {
        hdr.s[r.read(0)].x = hdr.i.isValid() ? 8w1 : 8w2;
        m.v = hdr.i.x;
        hdr.s[nxt(m.v)].x = (bit<8>)(bit<1>)hdr.s[0].isValid();
        t.apply();
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
