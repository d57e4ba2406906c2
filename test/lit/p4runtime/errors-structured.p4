// REQUIRES: p4include
// Structured bodies of the P4Runtime annotations hold what the program
// wrote; anything of the wrong form is reported, never an internal error.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --arch pna --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: FileCheck --check-prefix=INFO %s < %t/p.txtpb
// RUN: %not %qzm-pna -DLISTS --arch pna --p4runtime-files %t/l.txtpb %s 2>&1 | FileCheck --check-prefixes=CHECK,LISTS --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>

header eth_h { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_h eth; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t h, inout meta_t m,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(h.eth); transition accept; }
}
control C(inout headers_t h, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    // Structured bodies of the P4Runtime annotations may hold anything.
    // CHECK-DAG: errors-structured.p4([[@LINE+1]]): [--Werror=invalid] error: C.a4: @id should be an unsigned integer
    @id["x"] action a4() {}
    table sel_t {
        key = { h.eth.type : exact; m.x : selector; }
        actions = { a4; }
        default_action = a4;
        // CHECK-DAG: errors-structured.p4([[@LINE+2]]): [--Werror=invalid] error: @max_group_size: expected an integer literal
        // CHECK-DAG: errors-structured.p4([[@LINE+1]]): [--Werror=invalid] error: @selector_size_semantics: expected a string literal
        @name("sel") @max_group_size["big"] @selector_size_semantics[3]
        pna_implementation = ActionSelector(PNA_HashAlgorithm_t.CRC32, 8, 4);
    }
    apply { sel_t.apply(); }
}
control D(packet_out pkt, inout headers_t h, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.eth); }
}
#ifdef LISTS
// LISTS-DAG: errors-structured.p4([[@LINE+2]]): [--Werror=invalid] error: @pkginfo: expected a list of key-value pairs
// LISTS-DAG: errors-structured.p4([[@LINE+1]]): [--Werror=invalid] error: @platform_property: expected a list of key-value pairs
@pkginfo["demo"] @platform_property[1]
#endif
PNA_NIC(P(), C(), D()) main;

// The action gets a computed id; the selector is described without the
// fields its annotations could not give.
// INFO:      name: "C.a4"
// INFO:      action_profiles {
// INFO-NEXT:   preamble {
// INFO-NEXT:     id:
// INFO-NEXT:     name: "sel"
// INFO-NEXT:     alias: "sel"
// Structured annotations stay in the preamble as they are.
// INFO:            name: "selector_size_semantics"
// INFO:          table_ids:
// INFO-NEXT:   with_selector: true
// INFO-NEXT:   size: 8
// INFO-NEXT: }
