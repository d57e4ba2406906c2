// REQUIRES: p4include, pna-backend
// P4Runtime describes arrays of headers and of header unions only (header
// stacks). An extern's type argument that is an array of anything else is
// refused at the type argument when P4Runtime files are asked for; an
// array of headers, also through a typedef, is a header stack.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/a.json --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: --implicit-check-not=Bug %s
// Without P4Runtime files the back end refuses what the target cannot
// index by (an array as an index type) or store (an array as a register's
// value).
// RUN: %not %qzm-pna -o %t/b.json %s 2>&1 | FileCheck --check-prefix=BACK --implicit-check-not=error: %s
// RUN: FileCheck --check-prefix=INFO %s < %t/p.txtpb
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> f; }
header g_t { bit<16> f; }
header_union u_t { h_t h; g_t g; }
typedef h_t ht_t;
typedef u_t ut_t;
struct stacks_t { ht_t[2] hs; ut_t[3] us; }
struct headers_t { h_t h; }
struct s_t { bit<8> a; }
struct meta_t { bit<8> b; }
// A digest's struct with an array field.
// CHECK-DAG: array-type-arguments.p4([[#@LINE+1]]): [--Werror=unsupported] error: bit<8>[2]: the control plane has no form for an array of bit<8>; P4Runtime describes arrays of headers and of header unions only
struct learn_t { bit<8>[2] pair; bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta,
          in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
// BACK-DAG: array-type-arguments.p4([[#@LINE+2]]): [--Werror=unsupported] error: bit<10>[2]: not supported as the index type of C.r_index on this target; index it by a bit<> or int<> value
// CHECK-DAG: array-type-arguments.p4([[#@LINE+1]]): [--Werror=unsupported] error: bit<10>[2]: the control plane has no form for an array of bit<10>; P4Runtime describes arrays of headers and of header unions only
    Register<bit<8>, bit<10>[2]>(1024) r_index;
// BACK-DAG: array-type-arguments.p4([[#@LINE+2]]): [--Werror=unsupported] error: s_t[2]: not supported as the index type of C.r_struct on this target; index it by a bit<> or int<> value
// CHECK-DAG: array-type-arguments.p4([[#@LINE+1]]): [--Werror=unsupported] error: s_t[2]: the control plane has no form for an array of s_t; P4Runtime describes arrays of headers and of header unions only
    Register<bit<8>, s_t[2]>(1024) r_struct;
// CHECK-DAG: array-type-arguments.p4([[#@LINE+2]]): [--Werror=unsupported] error: bit<8>[2]: the control plane has no form for an array of bit<8>; P4Runtime describes arrays of headers and of header unions only
// BACK-DAG: array-type-arguments.p4([[#@LINE+1]]): [--Werror=unsupported] error: Register: registers with types other than bit<> or int<> are not suppoted
    Register<bit<8>[2], bit<10>>(1024) r_value;
// BACK-DAG: array-type-arguments.p4([[#@LINE+2]]): [--Werror=unsupported] error: bit<8>[2]: not supported as the index type of C.c_bits on this target; index it by a bit<> or int<> value
// CHECK-DAG: array-type-arguments.p4([[#@LINE+1]]): [--Werror=unsupported] error: bit<8>[2]: the control plane has no form for an array of bit<8>; P4Runtime describes arrays of headers and of header unions only
    Counter<bit<32>, bit<8>[2]>(16, PNA_CounterType_t.PACKETS) c_bits;
// BACK-DAG: array-type-arguments.p4([[#@LINE+2]]): [--Werror=unsupported] error: s_t[3]: not supported as the index type of C.c_struct on this target; index it by a bit<> or int<> value
// CHECK-DAG: array-type-arguments.p4([[#@LINE+1]]): [--Werror=unsupported] error: s_t[3]: the control plane has no form for an array of s_t; P4Runtime describes arrays of headers and of header unions only
    Counter<bit<32>, s_t[3]>(16, PNA_CounterType_t.PACKETS) c_struct;
// BACK-DAG: array-type-arguments.p4([[#@LINE+1]]): [--Werror=unsupported] error: ht_t[4]: not supported as the index type of C.c_stack on this target; index it by a bit<> or int<> value
    Counter<bit<32>, ht_t[4]>(16, PNA_CounterType_t.PACKETS) c_stack;
// BACK-DAG: array-type-arguments.p4([[#@LINE+2]]): [--Werror=unsupported] error: bit<8>[2]: not supported as the index type of C.m_bits on this target; index it by a bit<> or int<> value
// CHECK-DAG: array-type-arguments.p4([[#@LINE+1]]): [--Werror=unsupported] error: bit<8>[2]: the control plane has no form for an array of bit<8>; P4Runtime describes arrays of headers and of header unions only
    Meter<bit<8>[2]>(16, PNA_MeterType_t.PACKETS) m_bits;
// BACK-DAG: array-type-arguments.p4([[#@LINE+2]]): [--Werror=unsupported] error: s_t[2]: not supported as the index type of C.m_struct on this target; index it by a bit<> or int<> value
// CHECK-DAG: array-type-arguments.p4([[#@LINE+1]]): [--Werror=unsupported] error: s_t[2]: the control plane has no form for an array of s_t; P4Runtime describes arrays of headers and of header unions only
    Meter<s_t[2]>(16, PNA_MeterType_t.PACKETS) m_struct;
    Digest<learn_t>() d;
    Digest<stacks_t>() d_stacks;
    apply { }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;

// INFO-LABEL: type_info {
// INFO:         key: "stacks_t"
// INFO-NEXT:    value {
// INFO-NEXT:      members {
// INFO-NEXT:        name: "hs"
// INFO-NEXT:        type_spec {
// INFO-NEXT:          header_stack {
// INFO-NEXT:            header {
// INFO-NEXT:              name: "h_t"
// INFO-NEXT:            }
// INFO-NEXT:            size: 2
// INFO-NEXT:          }
// INFO-NEXT:        }
// INFO-NEXT:      }
// INFO-NEXT:      members {
// INFO-NEXT:        name: "us"
// INFO-NEXT:        type_spec {
// INFO-NEXT:          header_union_stack {
// INFO-NEXT:            header_union {
// INFO-NEXT:              name: "u_t"
// INFO-NEXT:            }
// INFO-NEXT:            size: 3
