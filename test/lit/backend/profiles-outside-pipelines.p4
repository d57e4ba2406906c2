// REQUIRES: p4include, pna-backend
// Parsers and deparsers apply no tables: an action profile or selector
// declared in one is unused, warned about as such, and written into no
// pipeline's "action_profiles". One in the parser once stopped the
// compiler with an internal error, one in the deparser was written into
// main_control's profiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: FileCheck --check-prefix=WARN --implicit-check-not=error: --implicit-check-not=warning: --implicit-check-not=Bug %s < %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; [print(p['name'], [a['name'] for a in p['action_profiles']]) for p in json.load(open(sys.argv[1]))['pipelines']]" %t/out.json | FileCheck %s
// CHECK: main_control ['C.cprof']
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t i) {
    // WARN: warning: 'pprof' is unused
    ActionProfile(4) pprof;
    // WARN: warning: 'psel' is unused
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 16, 8) psel;
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t i,
          inout pna_main_output_metadata_t o) {
    ActionProfile(8) cprof;
    action a1(bit<8> v) { hdr.h.a = v; }
    table t1 { key = { hdr.h.a : exact; } actions = { a1; } pna_implementation = cprof; }
    apply { t1.apply(); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t o) {
    // WARN: warning: 'dprof' is unused
    ActionProfile(8) dprof;
    // WARN: warning: 'dsel' is unused
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 16, 8) dsel;
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
