// REQUIRES: p4include, pna-backend
// A direct counter or direct meter that no table names is warned about by
// the front end, as unused, and by the back end, as left out; so is a direct
// meter whose colour no action of its table takes, by the back end. A
// "noWarn" of "unused" on the instance or around it (on the table, for the
// meter of a table) silences them; one on the instance or on its control
// does so in a program read back from IR JSON too.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --check-prefix=TOLD --implicit-check-not=warning: %s
// RUN: %qzm-pna -DON_DECL -o %t.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna -DON_CONTROL -o %t.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna -DON_TABLE -o %t.json %s 2>&1 | FileCheck --check-prefix=TABLE %s
// RUN: %qzm-pna -DON_DECL --toJSON %t.ir.json -o %t.json %s
// RUN: %qzm-pna --fromJSON %t.ir.json -o %t.json 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna -DON_CONTROL --toJSON %t.control.ir.json -o %t.json %s
// RUN: %qzm-pna --fromJSON %t.control.ir.json -o %t.json 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning|error}}:
// TABLE-NOT: no action takes the colour
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t i) {
    state start { pkt.extract(hdr.h); transition accept; }
}
#ifdef ON_DECL
#define QUIET_DECL @noWarn("unused")
#else
#define QUIET_DECL
#endif
#ifdef ON_TABLE
#define QUIET_TABLE @noWarn("unused")
#else
#define QUIET_TABLE
#endif
#ifdef ON_CONTROL
@noWarn("unused")
#endif
control C(inout H hdr, inout M m, in pna_main_input_metadata_t i,
          inout pna_main_output_metadata_t o) {
    // TOLD: unused-direct-warnings.p4([[@LINE+3]]): [--Wwarn=unused] warning: 'dc' is unused
    // TOLD: unused-direct-warnings.p4([[@LINE+4]]): [--Wwarn=unused] warning: 'dm' is unused
    // TOLD: unused-direct-warnings.p4([[@LINE+7]]): [--Wwarn=unused] warning: C.t: no action takes the colour of direct meter C.taken; the meter is left out
    QUIET_DECL DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) dc;
    // TOLD: unused-direct-warnings.p4([[@LINE-1]]): [--Wwarn=unused] warning: C.dc: Direct counter not used; ignoring
    QUIET_DECL DirectMeter(PNA_MeterType_t.PACKETS) dm;
    // TOLD: unused-direct-warnings.p4([[@LINE-1]]): [--Wwarn=unused] warning: C.dm: Direct meter not used; ignoring
    QUIET_DECL DirectMeter(PNA_MeterType_t.PACKETS) taken;
    action a() { hdr.h.a = 2; }
    QUIET_TABLE table t {
        key = { hdr.h.a: exact; }
        actions = { a; }
        pna_direct_meter = taken;
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t o) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
