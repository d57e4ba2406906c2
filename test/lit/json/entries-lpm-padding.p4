// REQUIRES: p4include, pna-backend
// Constant lpm entries on keys whose width is not a whole number of bytes:
// the target holds such a field in whole bytes with the padding bits on top
// and counts the prefix from the top of those bytes, so the prefix written
// is the entry's plus the padding (and, for a slice, the field's bits above
// the slice). A prefix that the loader would take as longer than the field
// is refused at the entry, quoted as written, also where a named constant gives the value. The bits of an entry's value below its prefix
// match anything and are written as zeros.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck %s < %t/out.json
// RUN: %not %qzm-pna -DWIDE -o %t/wide.json %s 2>&1 | FileCheck --check-prefix=WIDE %s
// RUN: %not %qzm-pna -DNARROW -o %t/narrow.json %s 2>&1 | FileCheck --check-prefix=NARROW %s
// RUN: %not %qzm-pna -DTWO -o %t/two.json %s 2>&1 | FileCheck --check-prefix=TWO %s
// RUN: %not %qzm-pna -DNAMED -o %t/named.json %s 2>&1 | FileCheck --check-prefix=NAMED %s
// RUN: test ! -e %t/wide.json && test ! -e %t/narrow.json && test ! -e %t/two.json && test ! -e %t/named.json
#include <core.p4>
#include <pna.p4>
header a_t { bit<12> k; bit<4> pad; bit<5> f; bit<3> g; bit<12> w; bit<4> q; bit<16> x; bit<16> y; }
struct H { a_t a; }
const bit<12> WHOLE = 0xabc;
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
  state start { pkt.extract(hdr.a); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
  action set(bit<8> v) { hdr.a.q = (bit<4>)v; }
  table t12 { key = { hdr.a.k : lpm; } actions = { set; }
    const entries = { 12w0xf00 &&& 12w0xf00 : set(1); } default_action = set(2); }
  table t5 { key = { hdr.a.f : lpm; } actions = { set; }
    const entries = { 5w0x10 &&& 5w0x18 : set(1); 5w0x08 &&& 5w0x18 : set(2);
                      5w0x0e &&& 5w0x10 : set(3); } }
  table slice { key = { hdr.a.w[11:4] : lpm; } actions = { set; }
    const entries = { 8w0xa0 &&& 8w0xf0 : set(1); } }
  table temp { key = { (hdr.a.x ^ hdr.a.y)[11:0] : lpm @name("t"); } actions = { set; }
    const entries = { 12w0xa00 &&& 12w0xf00 : set(1); } }
#ifdef WIDE
  table wide { key = { hdr.a.k : lpm; } actions = { set; }
    const entries = { 12w0xabc : set(1); } }
#endif
#ifdef NARROW
  table narrow { key = { hdr.a.f : lpm; } actions = { set; }
    const entries = { 5w0x10 &&& 5w0x1c : set(1); } }
#endif
#ifdef NAMED
  table named { key = { hdr.a.k : lpm; } actions = { set; }
    const entries = {
      WHOLE : set(1); } }
#endif
#ifdef SLICE
  table sliced { key = { hdr.a.w[8:2] : lpm; } actions = { set; }
    const entries = { 7w0x7f : set(1); } }
#endif
#ifdef TWO
  table two { key = { hdr.a.g[1:0] : lpm; } actions = { set; }
    const entries = { 2w2 &&& 2w2 : set(1); } }
#endif
#ifdef FOLDED
  table folded { key = { hdr.a.k : lpm; } actions = { set; }
    const entries = {
      ~(bit<12>)5 : set(1);
      12w0xabc &&& 12w0xfff : set(2);
      ((bit<12>)0x123) : set(3); } }
#endif
#ifdef FOLDED_TUPLE
  table pair { key = { hdr.a.f : exact; hdr.a.k : lpm; } actions = { set; }
    const entries = { ( 5w1 , ~(bit<12>)5 ) : set(1); } }
#endif
  apply { t12.apply(); t5.apply(); slice.apply(); temp.apply();
#ifdef WIDE
  wide.apply();
#endif
#ifdef NARROW
  narrow.apply();
#endif
#ifdef NAMED
  named.apply();
#endif
#ifdef TWO
  two.apply();
#endif
#ifdef FOLDED
  folded.apply();
#endif
#ifdef FOLDED_TUPLE
  pair.apply();
#endif
#ifdef SLICE
  sliced.apply();
#endif
  send_to_port((PortId_t)32w1); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.a); } }
PNA_NIC(P(), C(), D()) main;
// CHECK: "name" : "C.t12",
// CHECK: "match_key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "lpm",
// CHECK-NEXT: "key" : "0x0f00",
// CHECK-NEXT: "prefix_length" : 8
// CHECK: "name" : "C.t5",
// CHECK: "key" : "0x10",
// CHECK-NEXT: "prefix_length" : 5
// CHECK: "key" : "0x08",
// CHECK-NEXT: "prefix_length" : 5
// CHECK: "key" : "0x00",
// CHECK-NEXT: "prefix_length" : 4
// CHECK: "name" : "C.slice",
// CHECK: "mask" : "0x0ff0"
// CHECK: "key" : "0x0a00",
// CHECK-NEXT: "prefix_length" : 8
// CHECK: "name" : "C.temp",
// CHECK: "target" : ["scalars", "key_1"],
// CHECK: "key" : "0x0a00",
// CHECK-NEXT: "prefix_length" : 8
// WIDE: lpm-padding.p4(40): [--Werror=unsupported] error: 12w0xabc: a prefix of 12 bits does not fit this target's lpm key of 12 bits: it holds the field in 2 byte(s) and counts the 4 padding bit(s) on top in the prefix, so a prefix of at most 8 bits fits
// NARROW: lpm-padding.p4(44): [--Werror=unsupported] error: 5w0x10 &&& 5w0x1c: a prefix of 3 bits does not fit this target's lpm key of 5 bits: it holds the field in 1 byte(s) and counts the 3 padding bit(s) on top in the prefix, so a prefix of at most 2 bits fits
// NAMED: lpm-padding.p4(49): [--Werror=unsupported] error: WHOLE: a prefix of 12 bits does not fit
// NAMED-NEXT: {{^      WHOLE : set\(1\); } }$}}
// TWO: error: 2w2 &&& 2w2: a prefix of 1 bits does not fit this target's lpm key of 2 bits: it holds the sliced field of 3 bits in 1 byte(s) and counts the 5 padding bit(s) on top and the field's 1 bit(s) above the slice in the prefix, so a prefix of at most 0 bits fits
// The field's bits above a slice are counted in the prefix as the padding is.
// RUN: %not %qzm-pna -DSLICE -o %t/slice.json %s 2>&1 | FileCheck --check-prefix=SLICE %s
// RUN: test ! -e %t/slice.json
// SLICE: lpm-padding.p4(53): [--Werror=unsupported] error: 7w0x7f: a prefix of 7 bits does not fit this target's lpm key of 7 bits: it holds the sliced field of 12 bits in 2 byte(s) and counts the 4 padding bit(s) on top and the field's 3 bit(s) above the slice in the prefix, so a prefix of at most 5 bits fits
// A value that the front end folds into a constant at a part of what the entry
// writes (a cast, a complement, a value under a full mask, an element of a tuple)
// is quoted and shown whole.
// RUN: %not %qzm-pna -DFOLDED -o %t/folded.json %s 2>&1 | FileCheck --check-prefix=FOLDED %s
// RUN: %not %qzm-pna -DFOLDED_TUPLE -o %t/tuple.json %s 2>&1 | FileCheck --check-prefix=TUPLE %s
// RUN: test ! -e %t/folded.json && test ! -e %t/tuple.json
// FOLDED: lpm-padding.p4(62): [--Werror=unsupported] error: ~(bit<12>)5: a prefix of 12 bits does not fit
// FOLDED-NEXT: {{^      ~\(bit<12>\)5 : set\(1\);$}}
// FOLDED-NEXT: {{^      \^{11}$}}
// FOLDED: lpm-padding.p4(63): [--Werror=unsupported] error: 12w0xabc &&& 12w0xfff: a prefix of 12 bits does not fit
// FOLDED: lpm-padding.p4(64): [--Werror=unsupported] error: ((bit<12>)0x123): a prefix of 12 bits does not fit
// TUPLE: [--Werror=unsupported] error: ~(bit<12>)5: a prefix of 12 bits does not fit
// TUPLE-NEXT: {{^    const entries = \{ \( 5w1 , ~\(bit<12>\)5 \) : set\(1\); \} \}$}}
// TUPLE-NEXT: {{^                              \^{11}$}}
