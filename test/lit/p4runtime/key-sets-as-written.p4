// REQUIRES: p4include, pna-backend
// The P4Runtime writer's refusals of an entry's key set quote it as the
// program wrote it, in the program's base.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>

header h_t { bit<32> a; bit<8> b; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action a() { }
    table t {
        key = { hdr.h.a: lpm; hdr.h.b: optional; }
        actions = { a; }
        const entries = {
// CHECK-DAG: key-sets-as-written.p4([[#@LINE+2]]): [--Werror=invalid] error: 0x0a000000 &&& 0xff00ff00 invalid mask for LPM key
// CHECK-DAG: key-sets-as-written.p4([[#@LINE+1]]): [--Werror=invalid] error: 8w0x0a &&& 8w0xf0 invalid key expression
            (0x0a000000 &&& 0xff00ff00, 8w0x0a &&& 8w0xf0) : a();
        }
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
