// REQUIRES: p4include, pna-backend
// A table property is no declaration: a parameter, a table or a constant
// may be named `key`, `entries` or `size` like one, and the property neither
// hides it nor draws a shadowing diagnostic. The key still reads the
// parameter.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=shadow %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck --check-prefix=JSON --input-file=%t/out.json %s
// JSON: "name" : "key",
// JSON-NEXT: "target" : ["eth", "type"]
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { }

const bit<32> size = 16;

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control Lookup(in bit<16> key, in bit<8> entries, inout bit<48> dst) {
    action set(bit<48> d) { dst = d; }
    table key_table {
        key = { key : exact; entries : exact; }
        actions = { set; NoAction; }
        const entries = { (1, 2) : set(5); }
        default_action = NoAction();
        size = size;
    }
    apply { key_table.apply(); }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Lookup() l;
    apply { l.apply(hdr.eth.type, hdr.eth.src[7:0], hdr.eth.dst); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
