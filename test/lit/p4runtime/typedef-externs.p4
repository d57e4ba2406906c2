// REQUIRES: p4include, pna-backend
// Counters, meters, registers and digests declared through a typedef of
// their extern type are described as if the type were written out.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck %s < %t/p.txtpb
// QUIET-NOT: {{.}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<16> b; }
struct H { h_t h; }
struct M { }
struct learn_t { bit<8> a; bit<16> b; }
typedef bit<8> Index_t;
typedef Counter<bit<32>, Index_t> Counter_t;
typedef Counter_t Counter2_t;
typedef Meter<bit<8>> Meter_t;
typedef Register<bit<16>, bit<8>> Register_t;
typedef Digest<learn_t> Digest_t;

parser P(packet_in p, out H h, inout M m, in pna_main_parser_input_metadata_t i) {
    state start { p.extract(h.h); transition accept; }
}
control C(inout H h, inout M m, in pna_main_input_metadata_t i, inout pna_main_output_metadata_t o) {
    Counter2_t(16, PNA_CounterType_t.PACKETS) c;
    Meter_t(32, PNA_MeterType_t.BYTES) mt;
    Register_t(64) r;
    Digest_t() d;
    apply {
        c.count(h.h.a);
        mt.execute(h.h.a);
        h.h.b = r.read(h.h.a);
        d.pack({h.h.a, h.h.b});
    }
}
control D(packet_out p, inout H h, in M m, in pna_main_output_metadata_t o) {
    apply { p.emit(h.h); }
}
PNA_NIC(P(), C(), D()) main;

// CHECK-LABEL: counters {
// CHECK:         name: "C.c"
// CHECK:         unit: PACKETS
// CHECK:       size: 16
// CHECK-LABEL: meters {
// CHECK:         name: "C.mt"
// CHECK:         unit: BYTES
// CHECK:       size: 32
// CHECK-LABEL: registers {
// CHECK:         name: "C.r"
// CHECK:         bitwidth: 16
// CHECK:       size: 64
// CHECK-LABEL: digests {
// CHECK:         name: "C.d"
// CHECK:         name: "learn_t"
