// REQUIRES: p4include, pna-backend
// A block annotated @disable_optimization keeps its expressions as
// written, but a named constant there still stands for its value: a bool,
// a bit string, an int, a member of a serializable enum or of an enum, an
// error, a field of a constant struct or header, an element of a constant
// tuple, a whole struct, a header's validity and a constructor
// parameter given a named constant, in a control, an action and a parser
// state alike. 1 + 1 stays a sum.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/assignments.py %t/out.json | FileCheck --check-prefix=KEPT %s
// RUN: %examples/../test/fuzz/veska_sim.py %t/out.json 0000000000000000000000000000000000000000 | FileCheck --check-prefix=SIM %s
// A whole constant header has no form the target copies from: refused at
// the copy, in an action and in an apply block.
// RUN: %not %qzm-pna -DWHOLE_ACTION -o %t/whole.json %s 2>&1 | FileCheck --check-prefix=WHOLE %s
// RUN: %not %qzm-pna -DWHOLE_APPLY -o %t/whole.json %s 2>&1 | FileCheck --check-prefix=WHOLE %s
// QUIET-NOT: {{error|warning}}
// WHOLE: error: l: assigning a whole constant header in a block annotated @disable_optimization is not supported on this target; assign its fields
// WHOLE-NEXT: l = HC;
// WHOLE-NOT: Compiler Bug
// KEPT: h.a2 = ((4 + ((1 + 1) & 255)) & 255)
// SIM: packet 141b0a110204061507060c01020603050b091104
#include <core.p4>
#include <pna.p4>
const bool B = true;
const bool NB = false;
const bit<8> K = 8w17;
const int I = 21;
enum bit<8> SE { X = 7, Y = 9 }
enum PE { P, Q }
const SE SEC = SE.Y;
const PE PEC = PE.Q;
const error ERR = error.NoError;
struct s_t { bit<8> a; bit<8> b; }
header c_t { bit<8> a; }
const s_t S = {a = 8w3, b = 8w4};
const c_t HC = {a = 8w11};
const tuple<bit<8>, bit<8>> T = {8w5, 8w6};
header h_t {
    bit<8> p0; bit<8> p1; bit<8> p2;
    bit<8> c0; bit<8> c1; bit<8> c2; bit<8> c3; bit<8> c4; bit<8> c5; bit<8> c6; bit<8> c7;
    bit<8> a0; bit<8> a1; bit<8> a2; bit<8> a3; bit<8> a4; bit<8> a5; bit<8> a6;
    bit<8> u0; bit<8> u1;
}
struct headers_t { h_t h; }
struct meta_t { s_t s; }
parser MyP(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        @disable_optimization {
            hdr.h.p0 = K + S.a;
            hdr.h.p1 = T[1] + (bit<8>)I;
            hdr.h.p2 = (bit<8>)(bit<1>)B + SEC;
        }
        transition accept;
    }
}
control Sub(inout h_t h)(bool on, bit<8> k, s_t s) {
    apply {
        @disable_optimization {
            if (on) { h.u0 = k; }
            if (s.a == 3) { h.u1 = s.b; }
        }
    }
}
control MyC(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
            inout pna_main_output_metadata_t ostd) {
    Sub(B, K, S) sub;
    action act() {
        @disable_optimization {
            if (B) { hdr.h.a0 = 1; }
            if (!NB && ERR == error.NoError) { hdr.h.a1 = 2; }
            hdr.h.a2 = S.b + (8w1 + 8w1);
            meta.s = S;
            hdr.h.a3 = meta.s.a;
            hdr.h.a4 = T[0];
            hdr.h.a5 = HC.a;
            if (HC.isValid() && PEC == PE.Q) { hdr.h.a6 = SEC; }
#ifdef WHOLE_ACTION
            c_t l;
            l = HC;
            hdr.h.u0 = l.a;
#endif
        }
    }
    apply {
        @disable_optimization {
            if (B) { hdr.h.c0 = K; }
            if (NB) { hdr.h.c1 = 1; } else { hdr.h.c1 = 2; }
            if (S.a == 3) { hdr.h.c2 = S.b; }
            if (T[0] == 5) { hdr.h.c3 = T[1]; }
            if (ERR == error.NoError) { hdr.h.c4 = (bit<8>)I; }
            if (SEC == SE.Y && PEC == PE.Q) { hdr.h.c5 = SE.X; }
            if (HC.isValid()) { hdr.h.c7 = HC.a; }
            bool b = B;
            if (b && K == 17) { hdr.h.c6 = 6; }
            hdr.h.c7 = hdr.h.c7 + (bit<8>)(bit<1>)NB + 1;
#ifdef WHOLE_APPLY
            c_t l;
            l = HC;
            hdr.h.u1 = l.a;
#endif
        }
        act();
        sub.apply(hdr.h);
    }
}
control MyD(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(MyP(), MyC(), MyD()) main;
