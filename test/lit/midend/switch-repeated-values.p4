// REQUIRES: p4include, pna-backend
// Two labels written apart but of one value (a number and a constant of
// that number, two members of a serializable enum given one value, 2 and
// 8w2, an error and a constant of that error) are a duplicate case label
// too, reported at the later case with the earlier one, once their values
// are known.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=error: --implicit-check-not=warning: %s
// RUN: test ! -e %t/out.json
// CHECK:      switch-repeated-values.p4([[# @LINE+22]]): [--Werror=invalid] error: duplicate case label: its value 1 is that of an earlier label
// CHECK-NEXT: switch (hdr.h.a) { 1: { hdr.h.b = 1; } K: { hdr.h.b = 2; } default: { } }
// CHECK-NEXT: {{^ +}}^^^^^^^^^^^^^^^^^^^{{$}}
// CHECK-NEXT: switch-repeated-values.p4([[# @LINE+19]]){{$}}
// CHECK:      switch-repeated-values.p4([[# @LINE+19]]): [--Werror=invalid] error: duplicate case label: its value 2 is that of an earlier label
// CHECK:      switch-repeated-values.p4([[# @LINE+19]]): [--Werror=invalid] error: duplicate case label: its value 5 is that of an earlier label
// CHECK:      switch-repeated-values.p4([[# @LINE+19]]): [--Werror=invalid] error: duplicate case label: its value error.PacketTooShort is that of an earlier label
// CHECK-NEXT: switch (istd.parser_error) { CE: { hdr.h.b = 5; } error.PacketTooShort: { } }
// CHECK-NEXT: {{^ +}}^^^^^^^^^^^^^^^^^^^^^^^^^{{$}}
// CHECK-NEXT: switch-repeated-values.p4([[# @LINE+16]]){{$}}
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { }
enum bit<8> E { P = 5, Q = 5, R = 6 }
const bit<8> K = 1;
const error CE = error.PacketTooShort;
parser Pr(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; } }
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        switch (hdr.h.a) { 1: { hdr.h.b = 1; } K: { hdr.h.b = 2; } default: { } }
        switch (hdr.h.b) { 2: 8w2: { hdr.h.a = 1; } }
        switch ((E)hdr.h.a) { E.P: { hdr.h.b = 3; } E.R: { } E.Q: { hdr.h.b = 4; } }
        switch (istd.parser_error) { CE: { hdr.h.b = 5; } error.PacketTooShort: { } }
    } }
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(Pr(), C(), D()) main;
