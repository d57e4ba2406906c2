// REQUIRES: p4include, pna-backend
// A constant of a new type or of a serializable enum cast back to its base
// type is a number that other constants compute with: a constant initialized
// so is evaluated, for a `type` over a typedef, over another `type`, for a
// translated type, and for an enum's value that is none of its members.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; [print(p['parameters'][0]['value'][1], p['parameters'][1]['value']) for a in json.load(open(sys.argv[1]))['actions'] for p in a['primitives']]" %t/out.json | FileCheck %s
// CHECK:      a 0x0008
// CHECK-NEXT: b 0x0009
// CHECK-NEXT: c 0x000a
// CHECK-NEXT: d 0x0004
// CHECK-NEXT: e 0x00ff
// CHECK-NEXT: f 0x0005
// CHECK-NEXT: g 0x0004
// CHECK-NEXT: h -0x02
#include <core.p4>
#include <pna.p4>

type bit<16> Port_t;
typedef bit<16> Port16_t;
type Port16_t PortOfTypedef_t;
type Port_t PortOfType_t;
@p4runtime_translation("example.org/Translated_t", 32)
type bit<16> Translated_t;
type bool Flag_t;

const Port_t SEVEN = (Port_t)16w7;
const bit<16> A = (bit<16>)SEVEN + 1;
const bit<16> B = (bit<16>)(PortOfTypedef_t)16w8 + 1;
const PortOfType_t NINE = (PortOfType_t)(Port_t)16w9;
const bit<16> C = (bit<16>)(Port_t)NINE + 1;
const bit<16> D = (bit<16>)(Translated_t)16w3 + 1;
const bit<16> E = (bit<16>)(bit<8>)(bit<16>)(Port_t)16w0x1ff;
const bool F = (bool)(Flag_t)true;
enum bit<16> Code_t { One = 1 }
enum int<8> Delta_t { Up = 1 }
const Code_t THREE = (Code_t)16w3;
const bit<16> G = (bit<16>)THREE + 1;
const int<8> H = (int<8>)(Delta_t)(-8s3) + 1;

header d_h { bit<16> a; bit<16> b; bit<16> c; bit<16> d; bit<16> e; bit<16> f; bit<16> g; int<8> h; }
struct headers_t { d_h d; }
struct meta_t { }

parser P(packet_in pkt, out headers_t h, inout meta_t m,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(h.d); transition accept; }
}
control C1(inout headers_t h, inout meta_t m, in pna_main_input_metadata_t istd,
           inout pna_main_output_metadata_t ostd) {
    action set() {
        h.d.a = A;
        h.d.b = B;
        h.d.c = C;
        h.d.d = D;
        h.d.e = E;
        h.d.f = F ? 16w5 : 16w6;
        h.d.g = G;
        h.d.h = H;
    }
    table t { actions = { set; } const default_action = set(); }
    apply { t.apply(); }
}
control D1(packet_out pkt, inout headers_t h, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.d); }
}
PNA_NIC(P(), C1(), D1()) main;
