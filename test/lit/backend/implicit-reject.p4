// REQUIRES: p4include, pna-backend
// A state written without a transition goes to reject, which the target
// does not have: both warnings point at the state, and the compilation
// succeeds; a reject written in the program is still reported where it is
// written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=warning: --implicit-check-not=error: %s
// RUN: test -s %t/out.json
// Read back from the IR file, whose names keep no place of their own, the
// written reject is still the explicit one, placed at its path.
// RUN: %qzm-pna -o %t/out.json --toJSON %t/ir.json %s 2>/dev/null
// RUN: %qzm-pna -o %t/again.json --fromJSON %t/ir.json 2>&1 | FileCheck --check-prefix=IR --implicit-check-not=warning: %s
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; eth_t inner; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.type) {
            1: inner;
// CHECK-DAG: implicit-reject.p4([[#@LINE+1]]): [--Wwarn=unsupported] warning: Explicit transition to reject not supported on this target
            2: reject;
// IR-DAG: implicit-reject.p4([[#@LINE-1]]): [--Wwarn=unsupported] warning: Explicit transition to reject not supported on this target
            default: accept;
        }
    }
// IR-DAG: warning: inner: implicit transition to reject not supported on this target
// CHECK-DAG: implicit-reject.p4([[#@LINE+4]]): [--Wwarn=parser-transition] warning: inner: implicit transition to `reject'
// CHECK-DAG: implicit-reject.p4([[#@LINE+3]]): [--Wwarn=unsupported] warning: inner: implicit transition to reject not supported on this target
// CHECK-DAG: {{^    state inner {$}}
// CHECK-DAG: {{^          \^\^\^\^\^$}}
    state inner {
        pkt.extract(hdr.inner);
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); pkt.emit(hdr.inner); }
}

PNA_NIC(P(), C(), D()) main;
