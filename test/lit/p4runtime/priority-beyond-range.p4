// REQUIRES: p4include
// A P4Runtime priority is a 32-bit signed number: a larger explicit one is
// refused at the priority as written, and its entry gets the largest one. A
// priority the compiler computes is refused at the entry that gets it.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --arch pna --p4runtime-entries-files %t/e.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: FileCheck --check-prefix=ENTRY %s < %t/e.txtpb
// CHECK: priority-beyond-range.p4([[# @LINE + 23]]): [--Werror=overlimit] error: 2147483648: Value too large for int
// CHECK-NEXT: priority=2147483648: 1 &&& 0xff : a();
// CHECK: priority-beyond-range.p4([[# @LINE + 30]]): [--Werror=overlimit] error: 2147483649: Value too large for int
// CHECK-NEXT: 1 &&& 1 : a();
// ENTRY: priority: 2147483647
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> f; }
struct H { h_t h; }
struct M { bit<8> x; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a() { m.x = 1; }
    table t {
        key = { hdr.h.f : ternary; }
        actions = { a; }
        entries = {
            priority=2147483648: 1 &&& 0xff : a();
        }
        default_action = a;
    }
    table t2 {
        key = { hdr.h.f : ternary; }
        actions = { a; }
        priority_delta = 1073741824;
        entries = {
            1 &&& 1 : a();
            2 &&& 2 : a();
            3 &&& 3 : a();
        }
        default_action = a;
    }
    apply { t.apply(); t2.apply(); }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
