// REQUIRES: p4include, pna-backend
// A counter, meter or register is indexed by a bit<> or int<> value (also
// through a typedef, a new type or a serializable enum). A struct, header
// or tuple index would be written as a whole instance or a list, which the
// target does not take as an index: each is refused at its type.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/bad.json %s 2>&1 | FileCheck %s
// RUN: test ! -e %t/bad.json
// RUN: %qzm-pna -DGOOD -o %t/good.json %s 2>&1 | FileCheck --allow-empty --check-prefix=GOOD %s
// GOOD-NOT: {{.}}
// RUN: %veska-json-check %t/good.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { bit<8> x; PNA_MeterColor_t c; }
struct key_t { bit<8> a; }
#ifdef GOOD
typedef bit<4> small_t;
type bit<8> slot_t;
enum bit<2> lane_t { A = 0, B = 1 }
#endif
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#ifdef GOOD
    Counter<bit<32>, int<8>>(128, PNA_CounterType_t.PACKETS) c1;
    Counter<bit<32>, small_t>(16, PNA_CounterType_t.PACKETS) c2;
    Meter<slot_t>(256, PNA_MeterType_t.PACKETS) m1;
    Register<bit<8>, lane_t>(4) r1;
    apply {
        c1.count((int<8>)hdr.h.a);
        c2.count(hdr.h.a[3:0]);
        m.c = m1.execute((slot_t)hdr.h.a);
        r1.write(lane_t.B, hdr.h.a);
    }
#else
    Counter<bit<32>, key_t>(256, PNA_CounterType_t.PACKETS) c1;
// CHECK: [[#@LINE-1]]): [--Werror=unsupported] error: key_t: not supported as the index type of C.c1 on this target; index it by a bit<> or int<> value
    Counter<bit<32>, tuple<bit<8>>>(256, PNA_CounterType_t.PACKETS) c2;
// CHECK: [[#@LINE-1]]): [--Werror=unsupported] error: C.c2: its index type is not supported on this target; index it by a bit<> or int<> value
    Meter<h_t>(256, PNA_MeterType_t.PACKETS) m1;
// CHECK: [[#@LINE-1]]): [--Werror=unsupported] error: h_t: not supported as the index type of C.m1 on this target
    Register<bit<8>, key_t>(256) r1;
// CHECK: [[#@LINE-1]]): [--Werror=unsupported] error: key_t: not supported as the index type of C.r1 on this target
// CHECK-NOT: error
    apply {
        key_t k = { a = hdr.h.a };
        c1.count(k);
        c2.count({ hdr.h.a });
        m.c = m1.execute(hdr.h);
        r1.write(k, hdr.h.a);
    }
#endif
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
