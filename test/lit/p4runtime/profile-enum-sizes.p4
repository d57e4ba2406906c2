// REQUIRES: p4include
// An action profile or selector sized by a member of a serializable enum
// (directly or through a typedef), declared or constructed in place, is
// described with the member's value, as a counter's size is. Such a size
// was once refused as non-constant, twice, at the enum's declaration.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --p4runtime-files %t/p.txtpb -o %t/out.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error %s
// RUN: FileCheck --check-prefix=INFO %s < %t/p.txtpb
#include <core.p4>
#include <pna.p4>
enum bit<32> E { X = 5, Y = 12 }
typedef E E2;
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t i) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t i,
          inout pna_main_output_metadata_t o) {
    ActionProfile(E.X) prof;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, E2.Y, 8) sel;
    action a1(bit<8> v) { hdr.h.a = v; }
    table t1 { key = { hdr.h.a : exact; } actions = { a1; } pna_implementation = prof; }
    table t2 {
        key = { hdr.h.a : exact; hdr.h.a : selector; }
        actions = { a1; }
        pna_implementation = sel;
    }
    table t3 {
        key = { hdr.h.a : exact; }
        actions = { a1; }
        @name("inplace") pna_implementation = ActionProfile(E.Y);
    }
    apply { t1.apply(); t2.apply(); t3.apply(); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t o) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
// INFO-LABEL: name: "C.t1"
// INFO:         implementation_id: [[PROF:[0-9]+]]
// INFO-LABEL: name: "C.t2"
// INFO:         implementation_id: [[SEL:[0-9]+]]
// INFO-LABEL: name: "C.t3"
// INFO:         implementation_id: [[INPLACE:[0-9]+]]
// INFO-LABEL: action_profiles {
// INFO-NEXT:    preamble {
// INFO-NEXT:      id: [[PROF]]
// INFO-NEXT:      name: "C.prof"
// INFO:         size: 5
// INFO-LABEL: action_profiles {
// INFO-NEXT:    preamble {
// INFO-NEXT:      id: [[SEL]]
// INFO-NEXT:      name: "C.sel"
// INFO:         with_selector: true
// INFO-NEXT:    size: 12
// INFO-LABEL: action_profiles {
// INFO-NEXT:    preamble {
// INFO-NEXT:      id: [[INPLACE]]
// INFO-NEXT:      name: "inplace"
// INFO:         size: 12
