// REQUIRES: p4include, pna-backend
// Statements after an exit never run, also after a sub-control's exit
// where it was inlined, after an if both of whose branches exit and after
// a call of an action that exits, or a switch every case of which that
// can run exits (a default among them, or every action of the table
// leading to one or exiting itself, or labels naming every value of a
// bit<1>, a bool, an enum or a serializable enum over a bit<1>); so does
// the body of a switch case only an action that exits leads to. They go,
// so a table only they apply is left out like any unused one. What runs
// before is kept, an action shared with a table that does run keeps its
// writes, and a case that another action also leads to stays.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/exit.json %s 2>&1 | FileCheck --check-prefix=INFO --implicit-check-not=error %s
// RUN: %veska-json-check %t/exit.json
// RUN: FileCheck --implicit-check-not='"C.k"' %s < %t/exit.json
// RUN: %qzm-pna -DSUB -o %t/sub.json %s 2>&1 | FileCheck --check-prefix=INFO --implicit-check-not=error %s
// RUN: %veska-json-check %t/sub.json
// RUN: FileCheck --implicit-check-not='"C.k"' %s < %t/sub.json
// RUN: %qzm-pna -DIFS -o %t/ifs.json %s 2>&1 | FileCheck --check-prefix=INFO --implicit-check-not=error %s
// RUN: %veska-json-check %t/ifs.json
// RUN: FileCheck --implicit-check-not='"C.k"' %s < %t/ifs.json
// RUN: %qzm-pna -DCALL -o %t/call.json %s 2>&1 | FileCheck --check-prefix=INFO --implicit-check-not=error %s
// RUN: %veska-json-check %t/call.json
// RUN: FileCheck --implicit-check-not='"C.k"' %s < %t/call.json
// RUN: %qzm-pna -DSWITCH -o %t/switch.json %s 2>&1 | FileCheck --check-prefix=INFO --implicit-check-not=error %s
// RUN: %veska-json-check %t/switch.json
// RUN: FileCheck --implicit-check-not='"C.k"' %s < %t/switch.json
// RUN: %qzm-pna -DCASES -o %t/cases.json %s 2>&1 | FileCheck --check-prefix=INFO --implicit-check-not=error %s
// RUN: %veska-json-check %t/cases.json
// RUN: FileCheck --implicit-check-not='"C.k"' %s < %t/cases.json
// RUN: %qzm-pna -DCASES -DEMPTIED -o %t/emptied.json %s 2>&1 | FileCheck --check-prefix=INFO --implicit-check-not=error %s
// RUN: %veska-json-check %t/emptied.json
// RUN: FileCheck --implicit-check-not='"C.k"' %s < %t/emptied.json
// RUN: %qzm-pna -DCASES -DALLEXIT -o %t/allexit.json %s 2>&1 | FileCheck --check-prefix=INFO --implicit-check-not=error %s
// RUN: %veska-json-check %t/allexit.json
// RUN: FileCheck --implicit-check-not='"C.k"' %s < %t/allexit.json
// RUN: %qzm-pna -DVALUES -o %t/values.json %s 2>&1 | FileCheck --check-prefix=INFO --implicit-check-not=error %s
// RUN: %veska-json-check %t/values.json
// RUN: FileCheck --implicit-check-not='"C.k"' %s < %t/values.json
// RUN: %qzm-pna -DVALUES -DBOOL -o %t/bool.json %s 2>&1 | FileCheck --check-prefix=INFO --implicit-check-not=error %s
// RUN: %veska-json-check %t/bool.json
// RUN: FileCheck --implicit-check-not='"C.k"' %s < %t/bool.json
// RUN: %qzm-pna -DVALUES -DENUM -o %t/enum.json %s 2>&1 | FileCheck --check-prefix=INFO --implicit-check-not=error %s
// RUN: %veska-json-check %t/enum.json
// RUN: FileCheck --implicit-check-not='"C.k"' %s < %t/enum.json
// RUN: %qzm-pna -DVALUES -DENUM -DSERIAL -o %t/serial.json %s 2>&1 | FileCheck --check-prefix=INFO --implicit-check-not=error %s
// RUN: %veska-json-check %t/serial.json
// RUN: FileCheck --implicit-check-not='"C.k"' %s < %t/serial.json
// RUN: %qzm-pna -DSWITCH -DSHARED -o %t/shared.json %s 2>&1 | FileCheck --allow-empty --check-prefix=SHARED --implicit-check-not=error %s
// RUN: %veska-json-check %t/shared.json
// RUN: FileCheck --check-prefix=KEPT %s < %t/shared.json
// INFO: info: removing table 'k'
// SHARED-NOT: table 'k'
// KEPT: "name" : "C.k",
// CHECK:      "name" : "C.set_b",
// CHECK-NEXT:   "id" : {{[0-9]+}},
// CHECK-NEXT:   "runtime_data" : [],
// CHECK-NEXT:   "primitives" : [
// CHECK-NEXT:     {
// CHECK-NEXT:       "op" : "assign",
// CHECK:            "source_fragment" : "hdr.h.b = 1"
// CHECK:            "op" : "exit",
// CHECK:      "name" : "C.r",
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { }
enum Side { LEFT, RIGHT }
enum bit<1> Half { LOW = 0, HIGH = 1 }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
#if defined(SUB)
control Stop(inout h_t h) {
    apply { exit; }
}
#endif
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    h_t t;
#if defined(SUB)
    Stop() stop;
#endif
    action set_b() { hdr.h.b = 1; }
    table r { key = { hdr.h.a : exact; } actions = { set_b; NoAction; } default_action = NoAction(); }
    table k { key = { t.a : exact; } actions = { set_b; NoAction; } default_action = NoAction(); }
#if defined(CALL) || defined(SWITCH) || defined(CASES)
    action stop_here() { exit; }
#if defined(ALLEXIT)
    action stop_too() { hdr.h.b = 2; exit; }
    table k0 { key = { hdr.h.a : exact; } actions = { stop_here; stop_too; } default_action = stop_here(); }
#else
    table k0 { key = { hdr.h.a : exact; } actions = { stop_here; NoAction; } default_action = NoAction(); }
#endif
#endif
    apply {
        r.apply();
        t = hdr.h;
#if defined(SUB)
        stop.apply(hdr.h);
#elif defined(IFS)
        if (hdr.h.a == 1) { exit; } else { exit; }
#elif defined(CALL)
        stop_here();
#elif defined(CASES) && defined(EMPTIED)
        // Only stop_here leads to its case, which is emptied.
        switch (k0.apply().action_run) {
            stop_here: { hdr.h.b = 3; }
            default: { exit; }
        }
#elif defined(CASES) && defined(ALLEXIT)
        // Every action of k0 exits: no default is needed.
        switch (k0.apply().action_run) {
            stop_here: { k.apply(); }
        }
#elif defined(CASES)
        switch (k0.apply().action_run) {
            stop_here: { exit; }
            default: { exit; }
        }
#elif defined(VALUES) && defined(BOOL)
        switch (hdr.h.a == 7) {
            true: { exit; }
            false: { exit; }
        }
#elif defined(VALUES) && defined(ENUM) && defined(SERIAL)
        switch ((Half)hdr.h.a[7:7]) {
            Half.LOW:
            Half.HIGH: { exit; }
        }
#elif defined(VALUES) && defined(ENUM)
        Side side = hdr.h.a == 7 ? Side.LEFT : Side.RIGHT;
        switch (side) {
            Side.LEFT:
            Side.RIGHT: { exit; }
        }
#elif defined(VALUES)
        switch (hdr.h.a[0:0]) {
            0: { exit; }
            1: { exit; }
        }
#elif defined(SWITCH)
        switch (k0.apply().action_run) {
#if defined(SHARED)
            NoAction:
#endif
            stop_here: { k.apply(); }
        }
#else
        exit;
#endif
#if !defined(SWITCH)
        k.apply();
#endif
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
