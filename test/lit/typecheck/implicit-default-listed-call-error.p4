// REQUIRES: p4include
// A table without a default action gets `NoAction()` as its default, placed
// nowhere. When the listed NoAction call is itself wrong, that is reported
// at the listing, and the default it disagrees with adds no second error.
// A default the program writes is checked against the listing as before.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --check-prefix=ONLY --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DOTHERS %s 2>&1 | FileCheck --check-prefix=OTHERS --implicit-check-not=error: %s
// RUN: %not %qzm-pna --maxErrorCount 1 %s 2>&1 | FileCheck --check-prefix=ONLY --implicit-check-not=error: %s
// RUN: %not %qzm-pna --Wdisable %s 2>&1 | FileCheck --check-prefix=ONLY --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DEXPLICIT %s 2>&1 | FileCheck --check-prefix=EXPLICIT --implicit-check-not=error: %s
// ONLY: implicit-default-listed-call-error.p4([[# @LINE + 19]]): [--Werror=type-error] error: NoAction(1): Too many arguments for action
// OTHERS: implicit-default-listed-call-error.p4([[# @LINE + 20]]): [--Werror=type-error] error: NoAction(1): Too many arguments for action
// EXPLICIT: implicit-default-listed-call-error.p4([[# @LINE + 23]]): [--Werror=type-error] error: NoAction(1): Too many arguments for action
// EXPLICIT: implicit-default-listed-call-error.p4([[# @LINE + 23]]): [--Werror=type-error] error: NoAction(): not enough arguments
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a() { }
#if !defined(OTHERS) && !defined(EXPLICIT)
    table t { key = { hdr.h.a : exact; } actions = { NoAction(1); } }
#elif defined(OTHERS)
    table t { key = { hdr.h.a : exact; } actions = { a; NoAction(1); } size = 4; }
#else
    table t {
        key = { hdr.h.a : exact; }
        actions = { NoAction(1); }
        default_action = NoAction();
    }
#endif
    apply { t.apply(); }
}

control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
