// REQUIRES: p4include, pna-backend
// An action selector hashes whole fields: a slice or a masked field as its
// input is read into a temporary, which the selector takes. Both once
// reached the selector as an expression, which the NIC refuses; so did a
// validity or a comparison (the NIC also leaves the fields of an invalid
// header, its validity bit among them, out of a selector's input).
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck %s < %t.json
// RUN: %qzm-pna -DMASK -o %t.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck %s < %t.json
// RUN: %qzm-pna -DVALID -o %t.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck %s < %t.json
// RUN: %veska-json-check %t.json
// RUN: %qzm-pna -DCOMPARE -o %t.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck %s < %t.json
// RUN: %veska-json-check %t.json
// QUIET-NOT: {{error:|warning:}}
// CHECK: "selector" : {
// CHECK-NEXT: "algo" : "crc16",
// CHECK-NEXT: "input" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["scalars", "key_0"]
// CHECK-NEXT: }
// CHECK-NEXT: ]
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; h_t g; }
struct meta_t { }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action fwd(PortId_t p) { send_to_port(p); }
#if defined(COMPARE)
    ActionSelector(PNA_HashAlgorithm_t.CRC16, 512, 12) declared;
#endif
    table t1 {
#if defined(MASK)
        key = { hdr.h.a : exact; hdr.h.b & 8w0xf : selector; }
#elif defined(VALID)
        key = { hdr.h.a : exact; hdr.g.isValid() : selector; }
#elif defined(COMPARE)
        key = { hdr.h.a : exact; hdr.h.b == 3 : selector @name("three"); }
#else
        key = { hdr.h.a : exact; hdr.h.b[3:0] : selector; }
#endif
        actions = { fwd; }
#if defined(COMPARE)
        pna_implementation = declared;
#else
        pna_implementation = ActionSelector(PNA_HashAlgorithm_t.CRC16, 512, 12);
#endif
    }
    apply { t1.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.g); }
}
PNA_NIC(P(), C(), D()) main;
