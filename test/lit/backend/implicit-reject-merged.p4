// REQUIRES: p4include, pna-backend
// A state written without a transition, reached from one state only, is not
// merged into the states before it: the target's warning about its implicit
// reject points at it, with or without optimisation, and in a sub-parser too.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --check-prefix=CHAIN --implicit-check-not='start: implicit' %s
// RUN: %veska-json-check %t/out.json
// RUN: %qzm-pna -O0 -o %t/o0.json %s 2>&1 | FileCheck --check-prefix=CHAIN --implicit-check-not='start: implicit' %s
// RUN: %qzm-pna -DSUB -o %t/sub.json %s 2>&1 | FileCheck --check-prefix=SUB --implicit-check-not='start: implicit' %s
// RUN: %veska-json-check %t/sub.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { bit<8> m; }
parser SP(packet_in pkt, inout bit<8> m) {
    state start { transition s2; }
// SUB: implicit-reject-merged.p4([[#@LINE+2]]): [--Wwarn=unsupported] warning: s2: implicit transition to reject not supported on this target
// SUB-NEXT: {{^}}    state s2 { m = 1; }
    state s2 { m = 1; }
}
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
#ifdef SUB
    SP() sp;
    state start { pkt.extract(hdr.h); sp.apply(pkt, meta.m); transition accept; }
#else
    state start { pkt.extract(hdr.h); transition s1; }
    state s1 { meta.m = 2; transition s2; }
// CHAIN: implicit-reject-merged.p4([[#@LINE+2]]): [--Wwarn=unsupported] warning: s2: implicit transition to reject not supported on this target
// CHAIN-NEXT: {{^}}    state s2 { meta.m = 1; }
    state s2 { meta.m = 1; }
#endif
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
