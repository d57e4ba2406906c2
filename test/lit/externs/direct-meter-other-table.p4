// REQUIRES: p4include, pna-backend
// The target runs a direct meter on a hit of the table that owns it only:
// an action that executes it, listed by another table too, would write no
// colour there. Refused at the execute() call, naming both tables, at every
// optimisation level; no file is written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s
// RUN: %not %qzm-pna -O0 -o %t/out.json %s 2>&1 | FileCheck %s
// RUN: test ! -e %t/out.json
// CHECK: direct-meter-other-table.p4(35): [--Werror=unsupported] error: dm.execute(): direct meter C.dm belongs to table C.metered; table C.other cannot execute it
// CHECK-NEXT: action colour(bit<8> x) { meta.c = dm.execute();
// CHECK-NEXT: ^^^^^^^^^^^^
// CHECK-NOT: error:
// Executed in the apply block, it runs in a table the compiler makes for the
// statement: the message names no such table.
// RUN: %not %qzm-pna -DAPPLY -o %t/out.json %s 2>&1 | FileCheck --check-prefix=APPLY --implicit-check-not=error: %s
// APPLY: error: dm.execute(): direct meter C.dm belongs to table C.metered; only the actions of that table can execute it
// An action of the owning table called in the apply block runs on no hit
// of it: refused at the call.
// RUN: %not %qzm-pna -DCALLED -o %t/out.json %s 2>&1 | FileCheck --check-prefix=CALLED --implicit-check-not=error: %s
// CALLED: error: colour(3): action C.colour executes direct meter C.dm, which belongs to table C.metered: the action can run only as an action of that table, not called directly
// A direct meter no table names is run by none: its colour would be
// whatever the field held. Refused at the call too.
// RUN: %not %qzm-pna -DNONE -o %t/out.json %s 2>&1 | FileCheck --check-prefix=NONE --implicit-check-not=error: %s
// NONE: direct-meter-other-table.p4(35): [--Werror=invalid] error: dm.execute(): direct meter C.dm belongs to no table: name it in the pna_direct_meter property of the table whose actions execute it
#include <core.p4>
#include <pna.p4>
header e_t { bit<48> dst; bit<48> src; bit<16> t; }
struct headers_t { e_t e; }
struct meta_t { bit<8> k; PNA_MeterColor_t c; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.e); transition accept; } }
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.BYTES) dm;
    action colour(bit<8> x) { meta.c = dm.execute(); if (meta.c == PNA_MeterColor_t.RED) { meta.k = x; } }
    action plain() { }
#ifdef NONE
    table metered { key = { hdr.e.dst: exact; } actions = { colour; plain; } }
#else
    table metered { key = { hdr.e.dst: exact; } actions = { colour; plain; } pna_direct_meter = dm; }
#endif
    table other { key = { hdr.e.src: exact; } actions = { plain; colour; } }
#if defined(APPLY)
    apply { metered.apply(); meta.c = dm.execute(); send_to_port((PortId_t)(bit<32>)meta.k); } }
#elif defined(CALLED)
    apply { metered.apply(); colour(3); send_to_port((PortId_t)(bit<32>)meta.k); } }
#elif defined(NONE)
    apply { metered.apply(); send_to_port((PortId_t)(bit<32>)meta.k); } }
#else
    apply { metered.apply(); other.apply(); send_to_port((PortId_t)(bit<32>)meta.k); } }
#endif
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr); } }
PNA_NIC(P(), C(), D()) main;
