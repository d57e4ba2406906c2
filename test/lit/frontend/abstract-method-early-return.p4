// REQUIRES: p4include
// The statements after an `if` that returns, in the body of an abstract
// method, move into its else branch as in a function; the compiler stopped
// on them ("invalid element"), the method's body being a declaration of
// the instance's initializer. The target then refuses the calls of an
// extern the program declares.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json --dump %t --top4 MoveToElseAfterBranch %s 2>&1 | FileCheck --implicit-check-not=error --implicit-check-not=Bug %s
// CHECK: [--Werror=target-error] error: cb.get(hdr.h.a): not supported
// CHECK: [--Werror=target-error] error: top.get(hdr.h.a): not supported
// RUN: cat %t/*MoveToElseAfterBranch.p4 | FileCheck --check-prefix=PP %s
// PP: Cb() top = {
// PP: if (v == 8w1) {
// PP-NEXT: return 8w1;
// PP-NEXT: } else {
// PP-NEXT: return v + 8w2;
// PP: Cb() cb_0 = {
// PP: if (v == 8w1) {
// PP-NEXT: return 8w1;
// PP-NEXT: } else {
// PP-NEXT: return v + 8w2;
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct hdrs_t { h_t h; }
struct meta_t { }
extern Cb {
    Cb();
    abstract bit<8> f(in bit<8> v);
    bit<8> get(in bit<8> v);
}
Cb() top = {
    bit<8> f(in bit<8> v) {
        if (v == 1) {
            return 1;
        }
        return v + 2;
    }
};
parser P(packet_in pkt, out hdrs_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout hdrs_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Cb() cb = {
        bit<8> f(in bit<8> v) {
            if (v == 1) {
                return 1;
            }
            return v + 2;
        }
    };
    apply { hdr.h.a = cb.get(hdr.h.a) + top.get(hdr.h.a); }
}
control D(packet_out pkt, inout hdrs_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
