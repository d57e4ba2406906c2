// REQUIRES: p4include, pna-backend
// With SpecializeAll excluded, a generic control or parser applied twice
// with different arguments is inlined with a copy of each parameter, and
// the copy has the type the instance binds (it had the type parameter,
// which the program failed to find: "T: declaration not found"). The
// pipeline is the one the full front end makes, the copy of an out
// parameter reset at each call as there.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --excludeFrontendPasses SpecializeAll -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --allow-empty %s
// RUN: %veska-json-check %t/out.json
// RUN: %qzm-pna -o %t/full.json %s 2>&1 | FileCheck --allow-empty %s
// RUN: python3 -c "import json, sys; f = lambda o: {k: f(v) for k, v in o.items() if k != 'source_info'} if isinstance(o, dict) else [f(v) for v in o] if isinstance(o, list) else o; a, b = [f(json.load(open(p))) for p in sys.argv[1:]]; assert a == b" %t/out.json %t/full.json
// RUN: %qzm-pna --parser-inline-opt --excludeFrontendPasses SpecializeAll -o %t/opt.json %s 2>&1 \
// RUN:   | FileCheck --allow-empty %s
// RUN: %qzm-pna --parser-inline-opt -o %t/full-opt.json %s
// RUN: python3 -c "import json, sys; f = lambda o: {k: f(v) for k, v in o.items() if k != 'source_info'} if isinstance(o, dict) else [f(v) for v in o] if isinstance(o, list) else o; a, b = [f(json.load(open(p))) for p in sys.argv[1:]]; assert a == b" %t/opt.json %t/full-opt.json
// CHECK-NOT: {{.}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<16> b; }
struct headers_t { h_t h; h_t k; }
struct meta_t { }

parser Sub<T>(packet_in pkt, out T x) {
    state start { pkt.extract(x); transition accept; }
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    Sub<h_t>() sub;
    state start {
        sub.apply(pkt, hdr.h);
        sub.apply(pkt, hdr.k);
        transition accept;
    }
}

control Copy<T>(out T to, in T from) {
    apply { to = from; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Copy<bit<8>>() copy8;
    Copy<bit<16>>() copy16;
    apply {
        copy8.apply(hdr.h.a, hdr.k.a);
        copy8.apply(hdr.k.a, hdr.h.a + 1);
        copy16.apply(hdr.h.b, hdr.k.b);
        copy16.apply(hdr.k.b, 16w7);
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.k); }
}

PNA_NIC(P(), C(), D()) main;
