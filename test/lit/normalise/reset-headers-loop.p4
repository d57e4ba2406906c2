// REQUIRES: p4include, pna-backend
// A parser's locals are made once per run of the parser. When a transition
// enters the start state again, the resets of its local headers (and the
// initializers of its locals) go into a new first state, which goes on to
// the old start state under a fresh name, and every transition that named
// start names that state: a return to it sees the header as the loop left
// it, so start -> s2 -> start ends in done. A parser that never returns to
// start keeps the resets in its start state (reset-headers.p4).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --top4 DoResetHeaders --dump %t -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: error:
// RUN: FileCheck --check-prefix=DUMP %s --input-file %t/reset-headers-loop-0001-ResetHeaders_1_DoResetHeaders.p4
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/print-states.py %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>
header hh_t { bit<8> a; bit<8> b; }
struct H { hh_t h; }
struct M { bit<8> x; bit<8> n; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    hh_t ph;
    bit<8> n = 1;
    state start { transition select(ph.isValid()) { true: done; default: s2; } }
    state s2 { ph.setValid(); ph.a = 7; n = n + 1; transition start; }
    state done { meta.x = ph.a; meta.n = n; pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.a = meta.x; hdr.h.b = meta.n; } }
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
// DUMP-LABEL: parser P(
// DUMP:         state start {
// DUMP-NEXT:      ph_0.setInvalid();
// DUMP-NEXT:      transition start_0;
// DUMP-NEXT:    }
// DUMP-NEXT:    state start_0 {
// DUMP-NEXT:      transition select(ph_0.isValid()) {
// DUMP-NEXT:        true: done;
// DUMP-NEXT:        default: s2;
// DUMP:         state s2 {
// DUMP:           transition start_0;
// CHECK:      main_parser init start
// CHECK-NEXT: main_parser start set(scalars.n_0,0x01) remove_header(ph_0) -> start_0
// CHECK-NEXT: main_parser start_0 set(scalars.tmp,?) -> done s2
// CHECK-NEXT: main_parser s2 add_header(ph_0) set(ph_0.a,0x07) set(scalars.n_0,?) -> start_0
// CHECK-NEXT: main_parser done {{.*}} extract(h) -> accept
