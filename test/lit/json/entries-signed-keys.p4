// REQUIRES: p4include, pna-backend
// Constant entries on signed keys: a negative value is written as its bits at
// the key's width, as is a negative mask of a signed key. The target
// compares those bits unsigned, so a range that runs from a negative to a
// non-negative value is refused, and one from a non-negative to a negative
// value is empty. Both refusals quote the range as written, with the names
// of the constants that give its bounds.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: FileCheck %s < %t/out.json
// RUN: %veska-json-check %t/out.json
// RUN: %not %qzm-pna -DACROSS -o %t/across.json %s 2>&1 | FileCheck --check-prefix=ACROSS --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DEMPTY -o %t/empty.json %s 2>&1 | FileCheck --check-prefix=EMPTY --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DNAMED -o %t/named.json %s 2>&1 | FileCheck --check-prefix=NAMED --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>

header h_t { int<8> a; int<16> b; int<8> c; }
struct headers_t { h_t h; }
struct meta_t { }
#ifdef NAMED
const int<8> LOW = -3;
const int<8> HIGH = 3;
#endif

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action hit() { hdr.h.a = 1; }
    table signed_keys {
        key = { hdr.h.a : exact; hdr.h.b : ternary; hdr.h.c : range; }
        actions = { hit; }
        const entries = {
            (-1, -256 &&& -256, -128 .. -4) : hit();
            (5, 7, 1 .. 100) : hit();
#ifdef ACROSS
// ACROSS: [[@LINE+1]]): [--Werror=unsupported] error: -3 .. 3: a range of signed values across zero is not supported on this target
            (0, 0, -3 .. 3) : hit();
#endif
#ifdef EMPTY
// EMPTY: [[@LINE+1]]): [--Werror=invalid] error: 100 .. -100: the range is empty: its start is above its end
            (0, 0, 100 .. -100) : hit();
#endif
#ifdef NAMED
// NAMED: [[@LINE+1]]): [--Werror=unsupported] error: LOW .. HIGH: a range of signed values across zero is not supported on this target
            (0, 0, LOW .. HIGH) : hit();
// NAMED: [[@LINE+1]]): [--Werror=invalid] error: HIGH .. LOW: the range is empty: its start is above its end
            (0, 0, HIGH .. LOW) : hit();
#endif
        }
    }
    table masked_key {
        key = { hdr.h.a & ~8s0x0f : exact @name("a_hi"); }
        actions = { hit; }
    }
    apply { signed_keys.apply(); masked_key.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
// CHECK: "match_key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "key" : "0xff"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "key" : "0xff00",
// CHECK-NEXT: "mask" : "0xff00"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "range",
// CHECK-NEXT: "start" : "0x80",
// CHECK-NEXT: "end" : "0xfc"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK: "match_key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "key" : "0x05"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "key" : "0x0007",
// CHECK-NEXT: "mask" : "0xffff"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "range",
// CHECK-NEXT: "start" : "0x01",
// CHECK-NEXT: "end" : "0x64"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK: "name" : "a_hi",
// CHECK-NEXT: "target" : ["h", "a"],
// CHECK-NEXT: "mask" : "0xf0"
