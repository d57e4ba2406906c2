// REQUIRES: p4include, pna-backend
// A program loaded from IR JSON numbers the `int` types (and declarations)
// the passes make after every loaded one: taking a loaded number, a new type
// passed for a loaded one, and the type checking of the reloaded program
// failed ("'int' cannot be replaced with 'int'"). Loaded, it compiles as the
// source does. (The unused declarations keep the numbers where they met.)
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/direct.json --toJSON %t/ir.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna -o %t/loaded.json --fromJSON %t/ir.json 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: error
// RUN: python3 -c "import json, sys; a, b = (json.dumps(json.load(open(f))['pipelines']) for f in sys.argv[1:]); sys.exit(a != b)" %t/direct.json %t/loaded.json
#include <core.p4>
#include <pna.p4>
header o_t { bit<8> f0; bit<8> f1; bit<8> f2; bit<8> f3; bit<8> f4; bit<8> f5; bit<8> f6; bit<8> f7; }
header a_t { bit<8> x; bit<8> y; }
header c_t { bit<16> z; }
header_union u_t { a_t a; c_t b; }
struct headers_t { o_t o; a_t a; a_t b; a_t c; a_t[3] s; u_t u; u_t u2; }
struct meta_t { bit<8> m0; bit<8> m1; bit<8> m2; bit<8> i; }
void f(inout a_t h1, inout a_t h2, in bit<8> v) {
    h1.x = h2.y;
}
control Sub(inout headers_t hdr, inout meta_t meta, inout a_t h1) {
    apply {
        hdr.s.push_front(1);
    }
}
parser MainParserImpl(packet_in pkt, out headers_t hdr, inout meta_t meta,
                      in pna_main_parser_input_metadata_t istd) {
    state start {
        transition select(hdr.a.x[1:0]) {
            0: accept; 1: pa; 2: ps; default: pab;
        }
    }
    state pa {
        transition select(hdr.o.f0[2:2]) { 1: pu; default: accept; }
    }
    state pu { pkt.extract(hdr.u.b); transition accept; }
    state pab { pkt.extract(hdr.a); pkt.extract(hdr.b); transition ps; }
    state ps { pkt.extract(hdr.s.next); meta.m2 = (bit<8>)hdr.s.lastIndex;
        transition select(hdr.s.last.x[0:0]) {
            1: ps; default: accept; } }
}
control MainControlImpl(inout headers_t hdr, inout meta_t meta,
                        in pna_main_input_metadata_t istd,
                        inout pna_main_output_metadata_t ostd) {
    Sub() sub;
    action set1(bit<8> v) { hdr.o.f1 = v; }
    action set3(bit<8> v) { hdr.o.f3 = v; }
    action act(inout a_t h1, inout a_t h2, in bit<8> v) {
        hdr.u.b.z = hdr.a.x ++ ((hdr.b.isValid() ? hdr.s[1].x : hdr.a.x) + hdr.s[0].x);
    }
    table t {
        actions = { act(hdr.b, hdr.a, 105); NoAction; }
    }
    apply {
        f(hdr.a, hdr.s[0], 8w3);
        sub.apply(hdr, meta, hdr.b);
        if (hdr.s[2].isValid()) {
            t.apply();
            hdr.s[1].setValid();
            sub.apply(hdr, meta, hdr.b);
        }
    }
}
control MainDeparserImpl(packet_out pkt, inout headers_t hdr, in meta_t meta,
                         in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.a); }
}
PNA_NIC(MainParserImpl(), MainControlImpl(), MainDeparserImpl()) main;
