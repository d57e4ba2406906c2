// REQUIRES: p4include, pna-backend
// A constructor argument cast to a type the program declares (a port, a
// new type, a serializable enumeration) is a compile-time value, directly
// or through a constant, for a control and for an extern alike.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/out.json | FileCheck %s
// RUN: python3 -c "import json,sys; [print(e['name'], [(a['name'], a['value']) for a in e['attribute_values']]) for e in json.load(open(sys.argv[1]))['extern_instances']]" %t/out.json | FileCheck --check-prefix=EXTERN %s
// CHECK: A send_to_port ['0x00000003']
// CHECK-NEXT: A send_to_port ['0x00000004']
// CHECK-NEXT: A _Random_read ['C.two.r', {{\[}}'scalars', '{{.*}}']]
// CHECK-NEXT: A assign {{\[}}['h', 'b'], '?']
// CHECK-NEXT: A assign {{\[}}['h', 'c'], '0x01']
// EXTERN: C.two.r [('min', '0x01'), ('max', '0x09')]
#include <core.p4>
#include <pna.p4>
type bit<8> N8;
enum bit<8> Kind { ONE = 1, TWO = 2 }
header h_t { bit<8> a; bit<8> b; bit<8> c; }
struct H { h_t h; }
struct M { }
const PortId_t BACKUP = (PortId_t)32w4;
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control Fwd(in bit<8> sel)(PortId_t port, PortId_t other) {
    apply { if (sel == 1) { send_to_port(port); } else { send_to_port(other); } }
}
control Mark(inout bit<8> v)(Kind k, N8 low) {
    Random<N8>(low, (N8)8w9) r;
    apply {
        if (k == Kind.TWO) { v = (bit<8>)r.read(); } else { v = (bit<8>)k; }
    }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Fwd((PortId_t)32w3, BACKUP) f;
    Mark((Kind)8w2, (N8)8w1) two;
    Mark((Kind)8w1, (N8)8w1) one;
    apply {
        f.apply(hdr.h.a);
        two.apply(hdr.h.b);
        one.apply(hdr.h.c);
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
