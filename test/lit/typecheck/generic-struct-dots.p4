// REQUIRES: p4include, pna-backend
// A '...' standing for a generic struct or header given its type arguments
// (S<bit<16>>, G<bit<8>>) takes the defaults of the substituted fields,
// as one for a plain struct or header does; it was refused with "No default
// value for type struct S<...>".
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/out.json
// RUN: %examples/../test/fuzz/veska_sim.py %t/out.json 0000000000 | FileCheck --check-prefix=SIM %s
// QUIET-NOT: {{error|warning}}
// k from o, x = 0 + 7, y = 0 + 0; g is valid (an initialised header), so k = 9.
// SIM: packet 0900070000
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> k; bit<16> x; bit<16> y; }
struct headers_t { h_t h; }
struct S<T> { T x; T y; }
header G<T> { T v; }
struct O { bit<8> k; S<bit<16>> s; }
struct meta_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        O o = { k = 1, ... };
        S<bit<16>> s2 = { x = 7, ... };
        G<bit<8>> g = { ... };
        hdr.h.k = o.k;
        hdr.h.x = o.s.x + s2.x;
        hdr.h.y = o.s.y + s2.y;
        if (g.isValid()) { hdr.h.k = 9; }
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
