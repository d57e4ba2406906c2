// REQUIRES: p4include
// Without optimisation ("-O0") parsers and controls are not inlined either,
// and the target runs only the three blocks of the package: a sub-parser or a
// control applied inside another block is refused by the mid end at the
// user's call, whatever its arguments (a header, a slice, a struct), with
// one message that names the cause. With optimisation all of it compiles.
// RUN: %not %qzm-pna -O0 %s 2>&1 | FileCheck --implicit-check-not=error: %s
// CHECK: o0-nested-blocks.p4(31): [--Werror=unsupported] error: tag.apply: applying a parser inside another one is not supported without optimisation ("-O0" does not inline parsers and controls)
// CHECK: o0-nested-blocks.p4(40): [--Werror=unsupported] error: inc.apply: applying a control inside another one
// CHECK: o0-nested-blocks.p4(41): [--Werror=unsupported] error: level.apply: applying a control inside another one
// RUN: %qzm-pna -o %t.json %s
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
header vlan_t { bit<16> tci; bit<16> type; }
struct headers_t { eth_t eth; vlan_t vlan; }
struct level_t { bit<8> a; bool b; }
struct meta_t { bit<8> m; level_t l; }

parser Tag(packet_in pkt, out vlan_t v) {
    state start { pkt.extract(v); transition accept; }
}
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    Tag() tag;
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.type) { 0x8100: tagged; default: accept; }
    }
    state tagged { tag.apply(pkt, hdr.vlan); transition accept; }
}
control Inc(in bit<8> x, out bit<8> y) { apply { y = x + 1; } }
control Level(inout level_t l) { apply { l.a = l.a + 1; l.b = true; } }
control C(inout headers_t hdr, inout meta_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    Inc() inc;
    Level() level;
    apply {
        inc.apply(hdr.eth.type[7:0], meta.m);
        level.apply(meta.l);
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); pkt.emit(hdr.vlan); }
}
PNA_NIC(P(), C(), D()) main;
