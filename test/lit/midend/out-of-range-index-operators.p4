// REQUIRES: p4include
// A stack index computed at run time from values copy propagation knows
// (a shift, a division, a saturating sum, a negation, a comparison cast to
// bits, a conditional) is still a run-time access when its value falls out
// of the stack: such an index used to fold into that constant, which the
// re-run type check refused as an index out of range. Each one keeps its
// operands, in the control and in the parser, with and without optimisation.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna -O0 -o %t/o0.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:|Compiler Bug}}
// RUN: python3 -c "import json,sys; print(json.dumps(json.load(open(sys.argv[1]))).count('dereference_header_stack'))" %t/out.json | FileCheck --check-prefix=COUNT %s
// RUN: python3 -c "import json,sys; print(json.dumps(json.load(open(sys.argv[1]))).count('dereference_header_stack'))" %t/o0.json | FileCheck --check-prefix=COUNT %s
// COUNT: {{^}}11{{$}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct headers_t { h_t o; h_t[3] s; }
struct meta_t { bit<8> i; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.o);
        pkt.extract(hdr.s[0]);
        hdr.o.a = 12;
        meta.i = hdr.o.a >> 2;
        hdr.s[meta.i].a = 1;
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.o.a = 12;
        bit<8> x = 6;
        bool b = true;
        meta.i = hdr.o.a >> 2;
        hdr.s[meta.i].a = 1;
        meta.i = x << 1;
        hdr.s[meta.i].a = 2;
        meta.i = hdr.o.a / 4;
        hdr.s[meta.i].a = 3;
        meta.i = hdr.o.a % 9;
        hdr.s[meta.i].a = 4;
        meta.i = x |+| 9;
        hdr.s[meta.i].a = 5;
        meta.i = hdr.o.a |-| 9;
        hdr.s[meta.i].a = 6;
        meta.i = -x;
        hdr.s[meta.i].a = 7;
        meta.i = (bit<8>)(bit<1>)(hdr.o.a == 12) + 5;
        hdr.s[meta.i].a = 8;
        meta.i = (bit<8>)(bit<1>)b + 5;
        hdr.s[meta.i] = hdr.o;
        meta.i = (hdr.o.a == 12 ? 8w7 : 8w1) + 1;
        hdr.s[meta.i].a = 9;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.o); pkt.emit(hdr.s); }
}
PNA_NIC(P(), C(), D()) main;
