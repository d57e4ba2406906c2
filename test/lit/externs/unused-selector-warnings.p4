// REQUIRES: p4include, pna-backend
// An action selector that nothing uses is warned about by the front end and,
// as one no table references, by the back end; a "noWarn" of "unused" on it
// or around it silences both; one on it does so in a program read back from
// IR JSON too.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --check-prefix=TOLD --implicit-check-not=warning: %s
// RUN: %qzm-pna -DON_DECL -o %t.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna -DON_CONTROL -o %t.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna -DON_DECL --toJSON %t.ir.json -o %t.json %s
// RUN: %qzm-pna --fromJSON %t.ir.json -o %t.json 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning|error}}:
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t i) {
    state start { pkt.extract(hdr.h); transition accept; }
}
#ifdef ON_CONTROL
@noWarn("unused")
#endif
control C(inout H hdr, inout M m, in pna_main_input_metadata_t i,
          inout pna_main_output_metadata_t o) {
    // TOLD: unused-selector-warnings.p4([[@LINE+5]]): [--Wwarn=unused] warning: 'sel' is unused
    // TOLD: unused-selector-warnings.p4([[@LINE+4]]): [--Wwarn=unused] warning: Action selector 'C.sel' is never referenced by a table and cannot be included in veska JSON
#ifdef ON_DECL
    @noWarn("unused")
#endif
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 16, 8) sel;
    apply { hdr.h.a = 1; }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t o) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
