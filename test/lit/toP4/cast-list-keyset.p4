// REQUIRES: p4include, pna-backend
// A list cast to a struct type keeps its braces where it labels a select
// case: it printed as "(pair_t)(5, 6)", which does not parse. The print
// compiles to the same parser, and a second print is the same text. A
// tuple of cast keys and a cast list outside a select print as before.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --pp %t/print.p4 -o %t/source.json %s
// RUN: FileCheck %s --input-file %t/print.p4
// CHECK:      (pair_t){ 5, 6 }: two;
// CHECK-NEXT: (pair_t){x = 7,y = 8}: two;
// CHECK-NEXT: ((bit<8>)9, (bit<8>)(bit<4>)10): two;
// CHECK:      m.p = (pair_t){ 1, 2 };
// RUN: %qzm-pna --pp %t/again.p4 -o %t/print.json %t/print.p4
// RUN: diff %t/print.p4 %t/again.p4
// RUN: python3 -c "import json, sys; print(json.dumps(json.load(open(sys.argv[1]))['parsers']))" %t/source.json > %t/source.txt
// RUN: python3 -c "import json, sys; print(json.dumps(json.load(open(sys.argv[1]))['parsers']))" %t/print.json > %t/print.txt
// RUN: diff %t/source.txt %t/print.txt
// RUN: FileCheck --check-prefix=PARSER %s < %t/source.txt
// PARSER: "value": "0x0506"
// PARSER: "value": "0x0708"
// PARSER: "value": "0x090a"

// A list argument of a call as the keyset of one key, which is refused, keeps
// its braces too: the print is refused for the same reason as the source.
// RUN: %not %qzm-pna -DCALL --pp %t/call.p4 -o %t/call.json %s 2>&1 | FileCheck --check-prefix=REFUSED %s
// RUN: FileCheck --check-prefix=CALL %s --input-file %t/call.p4
// CALL: sum({ 5, 6 }): two;
// RUN: %not %qzm-pna -o %t/call-print.json %t/call.p4 2>&1 | FileCheck --check-prefix=REFUSED %s
// REFUSED: error: sum({{[{] ?5, 6 ?[}]}}): no function calls allowed in this context
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct pair_t { bit<8> x; bit<8> y; }
struct meta_t { pair_t p; }
bit<8> sum(in pair_t p) { return p.x + p.y; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t m,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.a, hdr.h.b) {
            (pair_t){5, 6}: two;
            (pair_t){ x = 7, y = 8 }: two;
            ((bit<8>)9, (bit<8>)(bit<4>)10): two;
            default: call;
        }
    }
    state call {
        transition select(hdr.h.a) {
#ifdef CALL
            sum({5, 6}): two;
#endif
            default: two;
        }
    }
    state two { transition accept; }
}
control C(inout headers_t hdr, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        m.p = (pair_t){1, 2};
        hdr.h.a = m.p.x;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
