// REQUIRES: p4include, pna-backend
// A table property is no declaration: a parameter, a table or a constant
// may be named `key`, `entries` or `size` like one, and the property neither
// hides it nor draws a shadowing diagnostic. The key still reads the
// parameter. Nor does a property hide a declaration named after it further
// on in the table: the key, the default action and the entries of a table
// whose `actions`, `key` or `size` come first name the variable and the
// action of the control.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=shadow %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck --check-prefix=JSON --input-file=%t/out.json %s
// JSON: "name" : "C.later.key",
// JSON-NEXT: "id" : [[KEY:[0-9]+]],
// JSON: "name" : "key",
// JSON-NEXT: "target" : ["eth", "type"]
// JSON: "name" : "C.later.later",
// JSON: "name" : "actions",
// JSON-NEXT: "target" : ["eth", "type"]
// JSON: "action_ids" : [[[KEY]], {{[0-9]+}}],
// JSON: "action_id" : [[KEY]],
// JSON-NEXT: "action_const" : false,
// JSON-NEXT: "action_data" : ["0x7"],
// JSON: "key" : "0x0003"
// JSON: "action_id" : [[KEY]],
// JSON-NEXT: "action_data" : ["0x9"]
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

control Later(inout headers_t hdr) {
    bit<16> actions = 0;
    action key(bit<48> d) { hdr.eth.src = d; }
    table later {
        actions = { key; NoAction; }
        key = { actions : exact; }
        size = 8;
        default_action = key(7);
        const entries = { 3 : key(9); }
    }
    apply { actions = hdr.eth.type; later.apply(); }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Lookup() l;
    Later() later;
    apply { l.apply(hdr.eth.type, hdr.eth.src[7:0], hdr.eth.dst); later.apply(hdr); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
