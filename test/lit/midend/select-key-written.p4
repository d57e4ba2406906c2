// REQUIRES: p4include, pna-backend
// A select left with its default alone is warned about with its key list
// as written, though by then the compiler has read a lookahead or a
// computed key into a temporary of its own.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s --implicit-check-not=warning: --implicit-check-not=tmp_
// CHECK: select-key-written.p4([[#@LINE+13]]): [--Wwarn=parser-transition] warning: 1: reject: unreachable
// CHECK: select-key-written.p4([[#@LINE+10]]): [--Wwarn=parser-transition] warning: '{ pkt.lookahead<bit<8>>() }': transition does not depend on select argument
// CHECK: select-key-written.p4([[#@LINE+18]]): [--Wwarn=parser-transition] warning: (1, 2): reject: unreachable
// CHECK: select-key-written.p4([[#@LINE+15]]): [--Wwarn=parser-transition] warning: '{ hdr.h.a + 1, pkt.lookahead<bit<4>>() }': transition does not depend on select argument
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct headers_t { h_t h; h_t g; }
struct meta_t { }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        transition select(pkt.lookahead<bit<8>>()) {
            default: one;
            1: reject;
        }
    }
    state one {
        pkt.extract(hdr.h);
        transition select(hdr.h.a + 1, pkt.lookahead<bit<4>>()) {
            default: accept;
            (1, 2): reject;
        }
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) { apply { } }
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr); } }
PNA_NIC(P(), C(), D()) main;
