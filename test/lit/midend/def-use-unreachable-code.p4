// REQUIRES: p4include, pna-backend
// Code that def-use never reaches is not read for uses: a call written after
// a `break` (or `continue`) in a loop, and parser states that no transition
// from start reaches once a sub-parser that always rejects is inlined. Both
// once stopped the compiler with "no definitions found"; the loop now gets
// the target's own refusal and the parser compiles.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck --check-prefix=LOOP %s
// RUN: %not %qzm-pna -DCONTINUE -o %t.json %s 2>&1 | FileCheck --check-prefix=LOOP %s
// RUN: %qzm-pna -DPARSER -o %t.json %s 2>&1 | FileCheck --check-prefix=PARSER %s
// LOOP: error: VESKA does not support loops
// LOOP-NOT: Compiler Bug
// PARSER: warning: accept state in parser Z is unreachable
// PARSER-NOT: {{error:|Compiler Bug}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> x; }
struct headers_t { h_t h; }
struct meta_t { bit<8> m; }

#if defined(PARSER)
parser Z(packet_in p) {
    state start { transition reject; }
}
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    Z() z;
    bit<8> left = 4;
    state start { z.apply(pkt); transition next; }
    state next { transition select(left) { 0: accept; default: other; } }
    state other { left = left - 1; transition next; }
}
#else
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
#endif
control C(inout headers_t hdr, inout meta_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action lower() { meta.m = hdr.h.x; }
#if defined(PARSER)
    apply { }
#else
    apply {
        for (bit<8> i = 0; i < 4; i = i + 1) {
#if defined(CONTINUE)
            continue;
#else
            break;
#endif
            lower();
        }
    }
#endif
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
