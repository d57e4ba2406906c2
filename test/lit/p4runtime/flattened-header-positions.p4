// REQUIRES: p4include
// The fields P4Runtime makes of a header's nested struct are reported at
// the header's field they come from, and by their path: a field the
// controller cannot read, two flattened names that clash, an id repeated on
// them by the annotation of the header's field. These messages had no
// position (and the first named the field '.s.flag').
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --arch pna --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: FileCheck --check-prefix=INFO %s < %t/p.txtpb
#include <core.p4>
#include <pna.p4>

struct nested_t { bit<7> a; bool flag; }
// CHECK-DAG: flattened-header-positions.p4([[@LINE+2]]): [--Werror=unsupported] error: Header field s.flag has a type which is not bit<>, int<>, type, or serializable enum
@controller_header("with_nested")
header with_nested_h { nested_t s; }

struct a_t { bit<8> b; }
// CHECK-DAG: flattened-header-positions.p4([[@LINE+2]]): [--Werror=duplicate] error: .a_b: Duplicates declaration .a.b
@controller_header("with_clash")
header with_clash_h { a_t a; bit<8> a_b; }

struct ids_t { bit<8> x; bit<8> y; }
// CHECK-DAG: flattened-header-positions.p4([[@LINE+2]]): [--Werror=duplicate] error: {{.*}}s.y: @id 5 is used multiple times
@controller_header("with_ids")
header with_ids_h { @id(5) ids_t s; }

// The digest's description of a header flattens it too.
struct d_t { bit<4> a; bool b; bit<3> c; }
// CHECK-DAG: flattened-header-positions.p4([[@LINE+1]]): [--Werror=unsupported] error: Only bitstring fields expected in flattened header type report_t, but field s.b has type bool, which has no bit-string form for the controller
header report_t { d_t s; }

header eth_h { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_h eth; report_t r; }
struct meta_t { }
parser P(packet_in pkt, out headers_t h, inout meta_t m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(h.eth); pkt.extract(h.r); transition accept; }
}
control C(inout headers_t h, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Digest<report_t>() dg;
    apply { dg.pack(h.r); }
}
control D(packet_out pkt, inout headers_t h, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.eth); }
}
PNA_NIC(P(), C(), D()) main;

// A header the controller cannot read is left out; the others are written
// with the fields' paths as names.
// INFO-NOT:  with_nested
// INFO:      name: "with_clash"
// INFO:      name: "a.b"
// INFO:      name: "a_b"
// INFO:      name: "with_ids"
// INFO:      name: "s.x"
// INFO:      name: "s.y"
