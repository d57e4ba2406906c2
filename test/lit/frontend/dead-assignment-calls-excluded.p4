// REQUIRES: p4include, pna-backend
// An assignment whose value nothing reads, of an expression with several
// calls: the removal of unused writes keeps a lone call as a statement of
// its own, and several only as they stand, since they are statements of
// their own only after SideEffectOrdering. With that pass excluded the
// removal stopped with 'too many side-effect in one expression'; it now
// keeps the statement, which a later write overwrites as in the source.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --excludeFrontendPasses SideEffectOrdering -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --allow-empty %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck --check-prefix=JSON --input-file %t/out.json %s
// JSON: "source_fragment" : "meta.x = hdr.h.c"
// JSON: "source_fragment" : "hdr.h.a = meta.x"
// CHECK-NOT: {{.}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; bit<8> c; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }

bit<8> inc(in bit<8> v) { return v + 1; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Register<bit<8>, bit<1>>(2) r;
    apply {
        meta.x = inc(hdr.h.a) + inc(hdr.h.b);
        meta.x = r.read(0) + r.read(1);
        meta.x = hdr.h.c;
        hdr.h.a = meta.x;
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
