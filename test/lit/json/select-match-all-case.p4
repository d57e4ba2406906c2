// REQUIRES: p4include, pna-backend
// A select case whose label matches every value, a range over the whole
// type or a mask of no bits, alone or in every element of a tuple, is a
// default: the cases after it are unreachable, dropped with a warning each,
// and its "default" transition is the last, since the target takes a
// default only when no other transition matches. A label that leaves out
// some value is kept as it is.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --check-prefix=WARN --implicit-check-not=warning: %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck %s < %t/out.json
// WARN: select-match-all-case.p4(26): [--Wwarn=parser-transition] warning: 8w2 : s3: unreachable
// WARN: select-match-all-case.p4(26): [--Wwarn=parser-transition] warning: default : s4: unreachable
// WARN: select-match-all-case.p4(27): [--Wwarn=parser-transition] warning: 8w2 : s3: unreachable
// WARN: select-match-all-case.p4(27): [--Wwarn=parser-transition] warning: default : s4: unreachable
// WARN: select-match-all-case.p4(28): [--Wwarn=parser-transition] warning: 8s2 : s3: unreachable
// WARN: select-match-all-case.p4(29): [--Wwarn=parser-transition] warning: (2, 2) : s3: unreachable
#include <core.p4>
#include <pna.p4>
header a_t { bit<8> k; int<8> s; bit<8> r; bit<8> q; }
struct H { a_t a; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
  state start { pkt.extract(hdr.a);
    transition select(hdr.a.q) { 0 : whole; 1 : mask; 2 : sgn; 3 : pair; default : kept; } }
  state whole { transition select(hdr.a.k) { 8w1 : s1; 8w0 .. 8w255 : s2; 8w2 : s3; default : s4; } }
  state mask { transition select(hdr.a.k) { 8w1 : s1; 8w0 &&& 8w0 : s2; 8w2 : s3; default : s4; } }
  state sgn { transition select(hdr.a.s) { 8s1 : s1; -128 .. 127 : s2; 8s2 : s3; } }
  state pair { transition select(hdr.a.k, hdr.a.s) { (1, 1) : s1; (8w0 &&& 8w0, _) : s2; (2, 2) : s3; } }
  state kept { transition select(hdr.a.k) { 8w1 : s1; 8w0 .. 8w254 : s2; 8w0 &&& 8w1 : s3; default : s4; } }
  state s1 { hdr.a.r = 1; transition accept; }
  state s2 { hdr.a.r = 2; transition accept; }
  state s3 { hdr.a.r = 3; transition accept; }
  state s4 { hdr.a.r = 4; transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
  apply { send_to_port((PortId_t)32w1); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.a); } }
PNA_NIC(P(), C(), D()) main;
// CHECK: "name" : "whole",
// CHECK: "transitions" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x01",
// CHECK-NEXT: "mask" : null,
// CHECK-NEXT: "next_state" : "s1"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "default",
// CHECK-NEXT: "value" : null,
// CHECK-NEXT: "mask" : null,
// CHECK-NEXT: "next_state" : "s2"
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK: "name" : "mask",
// CHECK: "type" : "default",
// CHECK-NEXT: "value" : null,
// CHECK-NEXT: "mask" : null,
// CHECK-NEXT: "next_state" : "s2"
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK: "name" : "sgn",
// CHECK-NOT: "next_state" : "s3"
// CHECK: "name" : "pair",
// CHECK: "value" : "0x0101",
// CHECK: "type" : "default",
// CHECK-NEXT: "value" : null,
// CHECK-NEXT: "mask" : null,
// CHECK-NEXT: "next_state" : "s2"
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK: "name" : "kept",
// CHECK: "value" : "0xfe",
// CHECK-NEXT: "mask" : null,
// CHECK-NEXT: "next_state" : "s2"
// CHECK: "value" : "0x00",
// CHECK-NEXT: "mask" : "0x01",
// CHECK-NEXT: "next_state" : "s3"
// CHECK: "type" : "default",
// CHECK-NEXT: "value" : null,
// CHECK-NEXT: "mask" : null,
// CHECK-NEXT: "next_state" : "s4"
