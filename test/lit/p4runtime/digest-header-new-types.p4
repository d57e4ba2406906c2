// REQUIRES: p4include, pna-backend
// A digest of a header whose fields have new types, such as PNA's own
// PortIdInHeader_t, is described to the controller: each such field is the
// bit string the controller sees, of its translation's width when it has
// one, else of the type under it, and the new type is described beside it,
// as for a controller header's field.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck %s < %t/p.txtpb
// QUIET-NOT: {{.}}
// A bool field, or a new type the controller sees as a string, has no bit
// string to be: it is refused at the field, naming the header and field.
// A serializable enum's field is the bits of its underlying type, and the
// enum is described beside the header.
// RUN: %qzm-pna -DSERENUM -o %t/s.json --p4runtime-files %t/s.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck --check-prefix=SERENUM %s < %t/s.txtpb
// RUN: %not %qzm-pna -DREFUSED -o %t/r.json --p4runtime-files %t/r.txtpb %s 2>&1 | FileCheck --check-prefix=REFUSED --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>

#ifdef SERENUM
enum bit<8> Reason_t { Learn = 1, Age = 2 }
enum int<8> Delta_t { Less = 3, More = 1 }
#endif
#ifdef REFUSED
@p4runtime_translation("example.org/Name_t", string)
type bit<16> Name_t;
#endif
type int<6> Plain_t;
type Plain_t Chained_t;
header report_t {
    PortIdInHeader_t port;
    Chained_t c;
    bit<2> pad;
#ifdef SERENUM
    Reason_t reason;
    Delta_t delta;
#endif
#ifdef REFUSED
// REFUSED: digest-header-new-types.p4([[#@LINE+1]]): [--Werror=unsupported] error: Only bitstring fields expected in flattened header type report_t, but field flag has type bool, which has no bit-string form for the controller
    bool flag;
// REFUSED: digest-header-new-types.p4([[#@LINE+1]]): [--Werror=unsupported] error: Only bitstring fields expected in flattened header type report_t, but field name has type Name_t, which has no bit-string form for the controller
    Name_t name;
    bit<7> pad2;
#endif
}
struct H { report_t r; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.r); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    Digest<report_t>() dig;
    apply { dig.pack(hdr.r); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.r); }
}
PNA_NIC(P(), C(), D()) main;

// CHECK:      digests {
// CHECK:          name: "C.dig"
// CHECK:        type_spec {
// CHECK-NEXT:     header {
// CHECK-NEXT:       name: "report_t"
// CHECK:      type_info {
// CHECK-NEXT:   headers {
// CHECK-NEXT:     key: "report_t"
// CHECK-NEXT:     value {
// CHECK-NEXT:       members {
// CHECK-NEXT:         name: "port"
// CHECK-NEXT:         type_spec {
// CHECK-NEXT:           bit {
// CHECK-NEXT:             bitwidth: 32
// CHECK-NEXT:           }
// CHECK-NEXT:         }
// CHECK-NEXT:       }
// A chain of new types ends at the type under it all.
// CHECK-NEXT:       members {
// CHECK-NEXT:         name: "c"
// CHECK-NEXT:         type_spec {
// CHECK-NEXT:           int {
// CHECK-NEXT:             bitwidth: 6
// CHECK-NEXT:           }
// CHECK-NEXT:         }
// CHECK-NEXT:       }
// CHECK-NEXT:       members {
// CHECK-NEXT:         name: "pad"
// CHECK:        new_types {
// CHECK-NEXT:     key: "Chained_t"
// CHECK:        new_types {
// CHECK-NEXT:     key: "PortIdInHeader_t"
// CHECK-NEXT:     value {
// CHECK-NEXT:       translated_type {
// CHECK-NEXT:         uri: "p4.org/pna/v1/PortIdInHeader_t"
// CHECK-NEXT:         sdn_bitwidth: 32

// SERENUM:      headers {
// SERENUM:            name: "pad"
// SERENUM:          members {
// SERENUM-NEXT:       name: "reason"
// SERENUM-NEXT:       type_spec {
// SERENUM-NEXT:         bit {
// SERENUM-NEXT:           bitwidth: 8
// SERENUM:          members {
// SERENUM-NEXT:       name: "delta"
// SERENUM-NEXT:       type_spec {
// SERENUM-NEXT:         int {
// SERENUM-NEXT:           bitwidth: 8
// SERENUM:        serializable_enums {
// SERENUM-NEXT:     key: "Delta_t"
// SERENUM:        serializable_enums {
// SERENUM-NEXT:     key: "Reason_t"
// SERENUM-NEXT:     value {
// SERENUM-NEXT:       underlying_type {
// SERENUM-NEXT:         bitwidth: 8
// SERENUM-NEXT:       }
// SERENUM-NEXT:       members {
// SERENUM-NEXT:         name: "Learn"
