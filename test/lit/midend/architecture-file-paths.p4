// REQUIRES: p4include
// The architecture file is any file named pna.p4, however the program
// reaches it: included as "../pna.p4" from the target's directory, or a
// copy kept beside the program. Its counter type stays an enum member for
// the counter's attribute either way.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/other-path.json %s
// RUN: FileCheck --check-prefix=COUNTER %s < %t/other-path.json
// RUN: cp %p4include/pna.p4 %t/pna.p4 && cp %s %t/prog.p4
// RUN: %qzm-pna -DBESIDE -o %t/beside.json %t/prog.p4
// RUN: FileCheck --check-prefix=COUNTER %s < %t/beside.json
// A program preprocessed with the include directory's own path and read
// with --nocpp: its system files are known as such (no "is unused"
// warnings about their declarations) and its enums are the architecture's.
// RUN: cpp -C -undef -nostdinc -x assembler-with-cpp -I %p4include -I %p4include/veska %s > %t/pre.p4
// RUN: %qzm-pna --nocpp -o %t/nocpp.json %t/pre.p4 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck --check-prefix=COUNTER %s < %t/nocpp.json
// QUIET-NOT: {{.}}
// COUNTER: "type" : "Counter",
// COUNTER: "name" : "type",
// COUNTER-NEXT: "type" : "hexstr",
// COUNTER-NEXT: "value" : "0x00"
#include <core.p4>
#if defined(BESIDE)
#include "pna.p4"
#else
#include "../pna.p4"
#endif
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t i) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t i, inout pna_main_output_metadata_t o) {
    Counter<bit<48>, PortId_t>(256, PNA_CounterType_t.BYTES) c;
    apply { c.count(i.input_port); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t o) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
