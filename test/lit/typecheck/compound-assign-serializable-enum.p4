// REQUIRES: p4include, pna-backend
// A compound assignment whose right side is a serializable enum compiles as
// its expanded form does, for every operator and right side below.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/compound.json %s 2>&1 | FileCheck --allow-empty %s
// RUN: %qzm-pna -DEXPANDED -o %t/expanded.json %s
// RUN: python3 -c "import json,sys; a,b=([p['parameters'] for x in json.load(open(f))['actions'] for p in x['primitives']] for f in sys.argv[1:]); assert a==b, (a,b)" %t/compound.json %t/expanded.json
// CHECK-NOT: {{error:|Compiler Bug}}
#include <core.p4>
#include <pna.p4>
enum bit<8> SE { A = 1, B = 2 }
struct H { }
struct M { bit<8> m; bit<8> n; bit<16> w; bool c; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a() {
        SE e = SE.B;
#if defined(EXPANDED)
        meta.m = meta.m + SE.A;
        meta.m = meta.m - SE.B;
        meta.m = meta.m * SE.B;
        meta.m = meta.m & SE.A;
        meta.m = meta.m | SE.B;
        meta.m = meta.m ^ SE.A;
        meta.m = meta.m |+| SE.A;
        meta.m = meta.m |-| SE.B;
        meta.w[15:8] = meta.w[15:8] + SE.A;
        meta.n = meta.n + e;
        meta.n = meta.n | (meta.c ? SE.A : SE.B);
#else
        meta.m += SE.A;
        meta.m -= SE.B;
        meta.m *= SE.B;
        meta.m &= SE.A;
        meta.m |= SE.B;
        meta.m ^= SE.A;
        meta.m |+|= SE.A;
        meta.m |-|= SE.B;
        meta.w[15:8] += SE.A;
        meta.n += e;
        meta.n |= meta.c ? SE.A : SE.B;
#endif
    }
    table t { key = { meta.m : exact; } actions = { a; } default_action = a(); }
    apply { t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
