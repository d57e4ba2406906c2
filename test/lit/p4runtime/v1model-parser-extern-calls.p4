// REQUIRES: p4include
// Extern functions that send no digest, called in a parser's states, or in
// the body of a function that "-O0" keeps: the P4Info is as without them,
// no empty type_info. One called in a control (KEPT; -O1 inlines the
// function) leaves it, as before.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy -DPARSER_ONLY --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck --check-prefix=NONE %s < %t/p.txtpb
// RUN: %qzm-toy -O0 --p4runtime-files %t/o0.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck --check-prefix=NONE %s < %t/o0.txtpb
// RUN: %qzm-toy -O0 -DDIRECT --p4runtime-files %t/kept.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck --check-prefix=KEPT %s < %t/kept.txtpb
// RUN: %qzm-toy --p4runtime-files %t/o1.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck --check-prefix=KEPT %s < %t/o1.txtpb
// QUIET-NOT: {{.}}
// NONE-NOT: type_info
// KEPT: type_info {
#include <core.p4>
#include <v1model.p4>

header eth_h { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_h eth; }
struct meta_t { bit<16> r; }

#ifndef PARSER_ONLY
void drop(inout standard_metadata_t sm) { mark_to_drop(sm); }
#endif

parser MyParser(packet_in pkt, out headers_t h, inout meta_t m, inout standard_metadata_t sm) {
    state start {
        pkt.extract(h.eth);
        random(m.r, 16w0, 16w7);
        transition accept;
    }
}
control MyVerify(inout headers_t h, inout meta_t m) { apply { } }
control MyIngress(inout headers_t h, inout meta_t m, inout standard_metadata_t sm) {
    apply {
#ifndef PARSER_ONLY
        if (m.r == 0) drop(sm);
#endif
#ifdef DIRECT
        mark_to_drop(sm);
#endif
    }
}
control MyEgress(inout headers_t h, inout meta_t m, inout standard_metadata_t sm) { apply { } }
control MyCompute(inout headers_t h, inout meta_t m) { apply { } }
control MyDeparser(packet_out pkt, in headers_t h) { apply { pkt.emit(h.eth); } }
V1Switch(MyParser(), MyVerify(), MyIngress(), MyEgress(), MyCompute(), MyDeparser()) main;
