// REQUIRES: p4include, pna-backend
// An operator or slice applied to a constant cast to a typedef folds once
// the type is known, as on the cast to the type itself: the cast is not yet
// folded when constants are first folded, and that is no error of the
// operator.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; [print(p['parameters'][0]['value'][1], p['parameters'][1]['value']) for a in json.load(open(sys.argv[1]))['actions'] for p in a['primitives']]" %t/out.json | FileCheck %s
// CHECK:      a 0xff
// CHECK-NEXT: b 0xfe
// CHECK-NEXT: c 0x04
// CHECK-NEXT: d 0x03
// CHECK-NEXT: e 0x07
// CHECK-NEXT: f 0xf1
// On a new type the operator is refused by its type, not by its operand.
// RUN: %not %qzm-pna -DNEWTYPE %s 2>&1 | FileCheck --check-prefix=NEWTYPE %s
// NEWTYPE: error: Cannot apply - to value (N8)1 of type N8
// NEWTYPE-NOT: expected an integer value
#include <core.p4>
#include <pna.p4>

typedef bit<8> B8;
typedef bool Bo;
#ifdef NEWTYPE
type bit<8> N8;
#endif
header d_h { bit<8> a; bit<8> b; bit<8> c; bit<8> d; bit<8> e; bit<8> f; }
struct headers_t { d_h d; }
struct meta_t { }

parser P(packet_in pkt, out headers_t h, inout meta_t m,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(h.d); transition accept; }
}
control C(inout headers_t h, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set() {
        h.d.a = -((B8)1);
        h.d.b = ~((B8)1);
        h.d.c = (B8)1 << 2;
        h.d.d = +((B8)3);
        h.d.e = (!((Bo)false) && ((Bo)false || (Bo)true)) ? 8w7 : 8w9;
        h.d.f = ((B8)0x3c)[5:2] ++ 4w1;
#ifdef NEWTYPE
        N8 n = -((N8)1);
#endif
    }
    table t {
        actions = { set; }
        default_action = set;
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t h, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.d); }
}
PNA_NIC(P(), C(), D()) main;
