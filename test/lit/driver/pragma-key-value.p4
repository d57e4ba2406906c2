// REQUIRES: p4include, pna-backend
// The structured form of an annotation, @name[key = value, ...], is not how
// @diagnostic and @command_line take their arguments: each is ignored with a
// warning at the annotation, and the compilation goes on.
// RUN: %qzm-pna -DDIAGNOSTIC -o %t.json %s 2>&1 | FileCheck --check-prefix=DIAGNOSTIC %s \
// RUN:   --implicit-check-not=error --implicit-check-not=Bug
// RUN: %veska-json-check %t.json
// RUN: %qzm-pna -DCOMMAND_LINE -o %t.json %s 2>&1 | FileCheck --check-prefix=COMMAND_LINE %s \
// RUN:   --implicit-check-not=error --implicit-check-not=Bug
// RUN: %veska-json-check %t.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { bit<8> x; }
#ifdef DIAGNOSTIC
// DIAGNOSTIC: pragma-key-value.p4([[# @LINE+1]]): [--Wwarn=missing] warning: @diagnostic arguments must be strings, not key-value pairs: @diagnostic
@diagnostic[name = "unused", level = "disable"]
#else
// COMMAND_LINE: pragma-key-value.p4([[# @LINE+1]]): warning: ignoring key-value pairs in @command_line
@command_line[option = "--Wdisable=unused"]
#endif
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    bit<8> spare;
    apply { hdr.h.a = 1; }
}
// The annotation set nothing: the warning it would have silenced is given.
// DIAGNOSTIC: pragma-key-value.p4([[# @LINE-4]]): [--Wwarn=unused] warning: 'spare' is unused
// COMMAND_LINE: pragma-key-value.p4([[# @LINE-5]]): [--Wwarn=unused] warning: 'spare' is unused
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
