// REQUIRES: p4include, pna-backend
// The target reads action data as unsigned bits, so a parameter of a signed
// type is reinterpreted at its own width wherever an operation uses it: a
// widening cast keeps the sign, a comparison with a negative value and an
// arithmetic shift and a saturating sum see the negative value. Once cast to bit<W> it stays
// unsigned, and a plain copy into a signed field or an unsigned parameter
// is left as it was.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; [print(a['name'], json.dumps(p['parameters'][1], separators=(',', ':'))) for a in json.load(open(sys.argv[1]))['actions'] if a['name'] == 'C.adjust' for p in a['primitives']]" %t/out.json | FileCheck %s
// CHECK: C.adjust {{.*}}"op":"two_comp_mod","left":{"type":"expression","value":{"op":"two_comp_mod","left":{"type":"local","value":0},"right":{"type":"hexstr","value":"0x20"}}},"right":{"type":"hexstr","value":"0x40"}
// CHECK-NEXT: C.adjust {"type":"runtime_data","value":0}
// CHECK-NEXT: C.adjust {{.*}}"op":">>","left":{"type":"expression","value":{"op":"two_comp_mod","left":{"type":"local","value":0},"right":{"type":"hexstr","value":"0x20"}}},"right":{"type":"hexstr","value":"0x4"}
// CHECK-NEXT: C.adjust {{.*}}"cond":{"type":"expression","value":{"op":"<","left":{"type":"expression","value":{"op":"two_comp_mod","left":{"type":"local","value":0},"right":{"type":"hexstr","value":"0x20"}}}
// CHECK-NEXT: C.adjust {{.*}}"op":">>","left":{"type":"expression","value":{"op":"&","left":{"type":"local","value":0},"right":{"type":"hexstr","value":"0xffffffff"}}}
// CHECK-NEXT: C.adjust {{.*}}"left":{"type":"local","value":1},"right":{"type":"hexstr","value":"0x1"}
// CHECK-SAME: "op":"==","left":{"type":"expression","value":{"op":"two_comp_mod","left":{"type":"local","value":0},"right":{"type":"hexstr","value":"0x20"}}},"right":{"type":"hexstr","value":"-0x00000003"}
// CHECK-NEXT: C.adjust {{.*}}"op":"sat_cast","left":{"type":"expression","value":{"op":"+","left":{"type":"field","value":["h","z"]},"right":{"type":"expression","value":{"op":"two_comp_mod","left":{"type":"local","value":0},"right":{"type":"hexstr","value":"0x20"}}}}},"right":{"type":"hexstr","value":"0x20"}
#include <core.p4>
#include <pna.p4>

header h_t { bit<32> w; int<32> v; bit<32> x; int<32> z; }
struct headers_t { h_t h; }
struct meta_t { int<64> s; int<32> t; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action adjust(int<32> d, bit<32> u) {
        meta.s = (int<64>) d;
        hdr.h.v = d;
        hdr.h.w = (bit<32>) (d >> 4);
        if (d < 0) { hdr.h.w = 1; }
        hdr.h.x = ((bit<32>) d) >> 4;
        if (d == -3) { hdr.h.x = u >> 1; }
        meta.t = hdr.h.z |+| d;
    }
    table t { key = { hdr.h.w : exact; } actions = { adjust; } }
    apply { t.apply(); send_to_port((PortId_t) 32w1); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
