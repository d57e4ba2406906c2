// REQUIRES: p4include
// Faults of the program's own making are reported, never internal errors;
// the generation goes on, the files are written, the run exits 1.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --arch pna --p4runtime-files %t/p.txtpb --p4runtime-entries-files %t/e.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: FileCheck --check-prefix=INFO %s < %t/p.txtpb
// RUN: FileCheck --check-prefix=ENTRY %s < %t/e.txtpb
// RUN: %not %qzm-pna -DKEYIDS --arch pna --p4runtime-files %t/k.txtpb --p4runtime-entries-files %t/ke.txtpb %s 2>&1 | FileCheck --check-prefix=KEYIDS %s
#include <core.p4>
#include <pna.p4>

// A controller width below 1 leaves the type untranslated.
// CHECK-DAG: errors.p4([[@LINE+2]]): [--Werror=invalid] error: Zero_t: the controller width of @p4runtime_translation must be at least 1, but it is 0
@p4runtime_translation("example.org/Zero_t", 0)
type bit<8> Zero_t;
// CHECK-DAG: errors.p4([[@LINE+2]]): [--Werror=invalid] error: Pair_t: expected @p4runtime_translation annotation with 2 arguments, but found 1 arguments
@p4runtime_translation["example.org/Pair_t"]
type bit<8> Pair_t;
@p4runtime_translation("example.org/Narrow_t", 4)
type bit<8> Narrow_t;
enum Mode_t { ON, OFF }

header eth_h { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_h eth; }
struct meta_t { bit<8> x; error e; int<8> s; }
// A controller header the controller cannot read is left out.
// CHECK-DAG: errors.p4([[@LINE+2]]): [--Werror=unsupported] error: Header field flag has a type which is not bit<>, int<>, type, or serializable enum
@controller_header("with_bool")
header with_bool_h { bit<7> a; bool flag; }
// CHECK-DAG: errors.p4([[@LINE+1]]): [--Werror=invalid] error: @controller_header: expected a string literal
@controller_header[1]
header unnamed_h { bit<8> a; }
// A value-set struct field that is no bit string is left out.
// CHECK-DAG: errors.p4([[@LINE+1]]): [--Werror=unsupported] error: Unsupported type argument for Value Set; this version of P4Runtime requires that when the type parameter of a Value Set is a struct, all the fields of the struct must be of type bit<W>, but b is not
struct vs_t { bit<16> a; bool b; }

parser P(packet_in pkt, out headers_t h, inout meta_t m,
         in pna_main_parser_input_metadata_t istd) {
    value_set<vs_t>(4) pairs;
    state start {
        pkt.extract(h.eth);
        transition select(h.eth.type, h.eth.type == 1) { pairs: accept; default: accept; }
    }
}
control C(inout headers_t h, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    // The second claim of an id is placed at its annotation.
    // CHECK-DAG: errors.p4([[@LINE+2]]): [--Werror=invalid] error: @id 16777225 is assigned to multiple declarations
    @id(9) action a1() {}
    @id(9) action a2() {}
    // CHECK-DAG: errors.p4([[@LINE+2]]): [--Werror=invalid] error: @brief: expected a string literal
    // CHECK-DAG: errors.p4([[@LINE+1]]): [--Werror=invalid] error: @description: expected a string literal
    @brief[1] @description[] action a3() {}
    action set(Zero_t z, Pair_t p, Narrow_t n, Mode_t mode) {
        m.x = (bit<8>)z + (bit<8>)p + (bit<8>)n;
        if (mode == Mode_t.ON) { m.x = 0; }
    }
    // CHECK-DAG: errors.p4([[@LINE+1]]): [--Werror=invalid] error: C.t: @id has the wrong 8-bit prefix
    @id(0x01000005) table t {
        key = { h.eth.type : exact; }
        // CHECK-DAG: errors.p4([[@LINE+1]]): [--Werror=invalid] error: Table 'C.t' has an action reference ('C.a3') which is annotated with both '@tableonly' and '@defaultonly'
        actions = { a1; a2; @tableonly @defaultonly a3; set; }
// A plain enum has no width to write an argument with: refused at the argument.
// CHECK-DAG: errors.p4([[@LINE+2]]): [--Werror=unsupported] error: Cannot represent 200 on 4 bits
// CHECK-DAG: errors.p4([[@LINE+1]]): [--Werror=unsupported] error: Mode_t.OFF: an action argument of enumeration type Mode_t has no width for the control plane; use a serializable enum (enum bit<W>) instead
        default_action = set((Zero_t)1, (Pair_t)2, (Narrow_t)200, Mode_t.OFF);
        // CHECK-DAG: errors.p4([[@LINE+1]]): [--Werror=invalid] error: size: table size must not be negative
        size = -4;
    }
    // Two tables of one name: one symbol, and the name counted once.
    // CHECK-DAG: errors.p4([[#@LINE+2]]): [--Werror=duplicate] error: Name 'C.t' is used for multiple table objects in the P4Info message
    // CHECK-DAG: [--Werror=duplicate] error: Found 1 duplicate name(s) in the P4Info
    @name("t") table t2 {
        actions = { a1; }
        default_action = a1;
    }
    // An entry whose key value has no P4Runtime form.
    table et {
        key = { m.x : lpm; m.e : exact; }
        actions = { a1; }
        const entries = {
            // CHECK-DAG: errors.p4([[@LINE+1]]): [--Werror=invalid] error: 0x35 &&& 0xCC invalid mask for LPM key
            (0x35 &&& 0xCC, error.NoError) : a1();
        }
        default_action = a1;
    }
    // A negative bound of a range has no P4Runtime form either; its place
    // is the bound's.
    table rt {
        key = { m.s : range; }
        actions = { a1; }
        const entries = {
            // CHECK-DAG: errors.p4([[@LINE+2]]): [--Werror=unsupported] error: -8: Negative values not supported yet
            // CHECK-DAG: errors.p4([[@LINE+1]]): [--Werror=unsupported] error: -1: Negative values not supported yet
            -8 .. -1 : a1();
        }
        default_action = a1;
    }
#ifdef KEYIDS
    // Key fields are named as written.
    table kt {
        // KEYIDS-DAG: errors.p4([[@LINE+3]]): [--Werror=invalid] error: m.x: 0 is not a valid @id value
        // KEYIDS-DAG: errors.p4([[@LINE+2]]): [--Werror=duplicate] error: m.s: @id 2 is used multiple times
        // KEYIDS-DAG: errors.p4([[@LINE+1]]): [--Werror=invalid] error: h.eth.src: @id should be an unsigned integer
        key = { h.eth.type : exact @id(2); m.x : exact @id(0); m.s : exact @id(2); h.eth.src : exact @id["x"]; }
        actions = { a1; }
    }
    // A key of no bits has no bytes, but is no translated type.
    bit<0> z = 0;
    table zt {
        key = { z : exact; h.eth.type : exact; }
        actions = { a1; }
        // KEYIDS-DAG: errors.p4([[@LINE+1]]): [--Werror=unsupported] error: Cannot represent 0 on 0 bits
        const entries = { (0, 1) : a1(); }
    }
    apply { kt.apply(); zt.apply(); }
#else
    apply { t.apply(); t2.apply(); et.apply(); rt.apply(); }
#endif
}
control D(packet_out pkt, inout headers_t h, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.eth); }
}
PNA_NIC(P(), C(), D()) main;

// The table keeps a computed id, the default size and the arguments that
// have a value; the reference with both scopes is table-only.
// INFO:      name: "C.t"
// INFO:      scope: TABLE_ONLY
// INFO:      initial_default_action {
// INFO-NEXT:   action_id:
// INFO-NEXT:   arguments {
// INFO-NEXT:     param_id: 1
// INFO-NEXT:     value: "\001"
// INFO-NEXT:   }
// INFO-NEXT:   arguments {
// INFO-NEXT:     param_id: 2
// INFO-NEXT:     value: "\002"
// INFO-NEXT:   }
// INFO-NEXT: }
// INFO-NEXT: size: 1024
// INFO-NOT:  with_bool
// INFO-NOT:  unnamed
// INFO:      value_sets {
// INFO:        name: "P.pairs"
// INFO:        match {
// INFO-NEXT:     id: 1
// INFO-NEXT:     name: "a"
// INFO-NEXT:     bitwidth: 16
// INFO-NEXT:     match_type: EXACT
// INFO-NEXT:   }
// INFO-NEXT:   size: 4
// The untranslated types keep their own type.
// INFO:      key: "Pair_t"
// INFO-NEXT: value {
// INFO-NEXT:   original_type {
// INFO:      key: "Zero_t"
// INFO-NEXT: value {
// INFO-NEXT:   original_type {

// The entry is written without the field that has no value; the error is
// written as its name.
// ENTRY:      table_entry {
// ENTRY-NEXT:   table_id:
// ENTRY-NEXT:   match {
// ENTRY-NEXT:     field_id: 2
// ENTRY-NEXT:     exact {
// ENTRY-NEXT:       value: "NoError"
// ENTRY-NEXT:     }
// ENTRY-NEXT:   }
// ENTRY-NEXT:   action {
