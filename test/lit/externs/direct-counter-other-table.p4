// REQUIRES: p4include, pna-backend
// The target counts a direct counter on a hit of the table that owns it
// only: a count() in an action of another table would count nothing.
// Refused at the count() call, naming both tables, at every optimisation
// level; no file is written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DOTHER -o %t/out.json %s 2>&1 | FileCheck --check-prefix=OTHER %s
// RUN: %not %qzm-pna -DOTHER -O0 -o %t/out.json %s 2>&1 | FileCheck --check-prefix=OTHER %s
// RUN: test ! -e %t/out.json
// OTHER: direct-counter-other-table.p4([[# @LINE+42]]): [--Werror=unsupported] error: hits.count(): direct counter C.hits belongs to table C.counted; table C.other cannot count it
// OTHER-NEXT: action tally() { hits.count(); }
// OTHER-NEXT: ^^^^^^^^^^^^
// OTHER-NOT: error:
// So is an action that the owning table lists too: the other table's hits
// running it would count nothing.
// RUN: %not %qzm-pna -DSHARED -o %t/out.json %s 2>&1 | FileCheck --check-prefix=SHARED --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DSHARED -O0 -o %t/out.json %s 2>&1 | FileCheck --check-prefix=SHARED --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// SHARED: direct-counter-other-table.p4([[# @LINE+35]]): [--Werror=unsupported] error: hits.count(): direct counter C.hits belongs to table C.counted; table C.other cannot count it
// SHARED-NEXT: action shared(bit<8> x) { hits.count(); meta.k = x; }
// SHARED-NEXT: ^^^^^^^^^^^^
// Counted in the apply block, it runs in a table the compiler makes for the
// statement: the message names no such table.
// RUN: %not %qzm-pna -DAPPLY -o %t/out.json %s 2>&1 | FileCheck --check-prefix=APPLY --implicit-check-not=error: %s
// APPLY: error: hits.count(): direct counter C.hits belongs to table C.counted; only the actions of that table can count it
// So does an action of the owning table called in the apply block: that
// call is no hit of the table (its count was dropped without a word). The
// call is refused where it stands, as written, naming the action.
// RUN: %not %qzm-pna -DCALLED -o %t/out.json %s 2>&1 | FileCheck --check-prefix=CALLED --implicit-check-not=error: %s
// CALLED: direct-counter-other-table.p4([[# @LINE+43]]): [--Werror=unsupported] error: shared(3): action C.shared counts direct counter C.hits, which belongs to table C.counted: the action can run only as an action of that table, not called directly
// CALLED-NEXT: apply { counted.apply(); shared(3);
// A direct counter no table names is counted by none. Refused at the call
// too.
// RUN: %not %qzm-pna -DNONE -o %t/out.json %s 2>&1 | FileCheck --check-prefix=NONE --implicit-check-not=error: %s
// NONE: direct-counter-other-table.p4([[# @LINE+19]]): [--Werror=invalid] error: hits.count(): direct counter C.hits belongs to no table: name it in the pna_direct_counter property of the table whose actions count it
// NONE: direct-counter-other-table.p4([[# @LINE+16]]): [--Werror=invalid] error: hits.count(): direct counter C.hits belongs to no table
// RUN: test ! -e %t/out.json
// An action that the owning table alone lists is taken.
// RUN: %qzm-pna -o %t/ok.json %s 2> %t/ok.txt
// RUN: test ! -s %t/ok.txt
// RUN: %veska-json-check %t/ok.json
#include <core.p4>
#include <pna.p4>
header e_t { bit<48> dst; bit<48> src; bit<16> t; }
struct headers_t { e_t e; }
struct meta_t { bit<8> k; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.e); transition accept; } }
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) hits;
#if defined(OTHER) || defined(NONE)
    action tally() { hits.count(); }
#endif
    action shared(bit<8> x) { hits.count(); meta.k = x; }
    action plain() { }
#ifdef NONE
    table counted { key = { hdr.e.dst: exact; } actions = { plain; } }
#else
    table counted { key = { hdr.e.dst: exact; } actions = { plain; shared; } pna_direct_counter = hits; }
#endif
#if defined(NONE)
    table other { key = { hdr.e.src: exact; } actions = { plain; shared; tally; } }
#elif defined(OTHER)
    table other { key = { hdr.e.src: exact; } actions = { plain; tally; } }
#elif defined(SHARED)
    table other { key = { hdr.e.src: exact; } actions = { plain; shared; } }
#else
    table other { key = { hdr.e.src: exact; } actions = { plain; } }
#endif
#if defined(APPLY)
    apply { counted.apply(); hits.count(); send_to_port((PortId_t)(bit<32>)meta.k); } }
#elif defined(CALLED)
    apply { counted.apply(); shared(3); send_to_port((PortId_t)(bit<32>)meta.k); } }
#else
    apply { counted.apply(); other.apply(); send_to_port((PortId_t)(bit<32>)meta.k); } }
#endif
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr); } }
PNA_NIC(P(), C(), D()) main;
