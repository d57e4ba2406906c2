// REQUIRES: p4include, pna-backend
// A control's constructor parameter of a generic struct type, given a list
// or a struct value: with the front end's repeated specialization
// (P4::PassRepeated) excluded, the parameter keeps the type with its type
// arguments, and the folding of its fields after inlining stopped with
// 'Expected a struct type'. It folds them as in full, to the same pipeline.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --excludeFrontendPasses P4::PassRepeated -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --allow-empty %s
// RUN: %veska-json-check %t/out.json
// RUN: %qzm-pna -o %t/full.json %s
// RUN: python3 -c "import json,sys; a,b=(json.load(open(f)) for f in sys.argv[1:]); assert (a['actions'],a['pipelines'])==(b['actions'],b['pipelines'])" %t/out.json %t/full.json
// CHECK-NOT: {{.}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }
struct Pair<T> { T first; T second; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control Set(inout headers_t hdr)(Pair<bit<8>> v) {
    apply { hdr.h.a = hdr.h.a + v.first; hdr.h.b = v.second; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Set({ 1, 2 }) listed;
    Set((Pair<bit<8>>){ first = 3, second = 4 }) named;
    apply {
        listed.apply(hdr);
        if (hdr.h.a == 5) { named.apply(hdr); }
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
