// A struct local that stays in the lowered program (here given whole to an
// extern) gets a metadata instance of its name, laid out like any metadata
// struct, so that the references to it name an instance.
// REQUIRES: p4-parser, p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import pipeline_check; print(*pipeline_check.check(open(sys.argv[2], 'rb').read()))" %S/../programs/Inputs %t/out.json \
// RUN:   | FileCheck --allow-empty --check-prefix=SOUND %s
// SOUND-NOT: {{.}}
// RUN: FileCheck %s < %t/out.json
// CHECK:      "name" : "pair_t",
// CHECK-NEXT: "id" : {{[0-9]+}},
// CHECK-NEXT: "fields" : [
// CHECK-NEXT:   ["x", 8, false],
// CHECK-NEXT:   ["y", 1, false],
// CHECK-NEXT:   ["_padding{{.*}}", 7, false]
// CHECK:      "name" : "p_0",
// CHECK-NEXT: "id" : {{[0-9]+}},
// CHECK-NEXT: "header_type" : "pair_t",
// CHECK-NEXT: "metadata" : true,
#include <core.p4>
#include <pna.p4>

header ipv4_t { bit<8> ttl; bit<8> protocol; }
struct headers_t { ipv4_t ipv4; }
struct pair_t { bit<8> x; bool y; }
struct metadata_t { }

parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.ipv4); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    Digest<pair_t>() report;
    action send() {
        pair_t p = { x = hdr.ipv4.ttl, y = true };
        report.pack(p);
    }
    table t {
        key = { hdr.ipv4.protocol : exact; }
        actions = { send; NoAction; }
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.ipv4); }
}
PNA_NIC(P(), C(), D()) main;
