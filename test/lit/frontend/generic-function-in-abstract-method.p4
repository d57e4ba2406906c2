// REQUIRES: p4include
// A generic function called in the body of an abstract method is copied
// for its type arguments before the control, parser or top-level instance
// that holds the method, as for a call in a control: the copy was put into
// the instance's initializer, and the compiler stopped ("Compiler Bug:
// visitor returned invalid type Vector<Node> for IndexedVector<StatOrDecl>").
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json --dump %t --top4 FrontEndLast %s 2>&1 | FileCheck --implicit-check-not=error --implicit-check-not=Bug %s
// The target then refuses the call of the program's own extern in a parser.
// CHECK: generic-function-in-abstract-method.p4([[# @LINE+25]]): [--Werror=unsupported] error: pe.run(): not supported in parser on this target
// RUN: cat %t/*FrontEndLast.p4 | FileCheck --check-prefix=PP %s
// PP: E() top = {
// PP: bit<8> pick_{{[0-9]+}}(in bool c, in bit<8> a, in bit<8> b) {
// PP: parser P(
// PP: tmp_0 = pick_{{[0-9]+}}(x == 8w2, x, 8w4);
// PP: control C(
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct hdrs_t { h_t h; }
struct meta_t { }
struct S { bit<8> x; bool y; }
T pick<T>(in bool c, in T a, in T b) {
    if (c) { return a; }
    return b;
}
extern E {
    E();
    abstract bit<8> f(in bit<8> x);
    void run();
}
E() top = { bit<8> f(in bit<8> x) { return pick(x == 1, x, 8w3); } };
parser P(packet_in pkt, out hdrs_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    E() pe = { bit<8> f(in bit<8> x) { return pick(x == 2, x, 8w4); } };
    state start { pkt.extract(hdr.h); pe.run(); transition accept; }
}
control C(inout hdrs_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    E() e = {
        bit<8> f(in bit<8> x) {
            S s = pick(x == 1, (S){x = 1, y = true}, (S){x = 2, y = false});
            return pick(s.y, s.x, x);
        }
    };
    apply { e.run(); top.run(); }
}
control D(packet_out pkt, inout hdrs_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
