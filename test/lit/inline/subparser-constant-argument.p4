// REQUIRES: p4include, pna-backend
// A sub-parser applied with a constant argument in one state and with a
// run-time value in another selects on a constant in the first copy only:
// the case that copy can no longer take is still reached through the other
// one, so it gets no warning. When every application passes the same
// constant, the case is unreachable in the whole program and is reported
// once.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; p = json.load(open(sys.argv[1]))['parsers'][0]; print(sorted(s['name'] for s in p['parse_states']))" %t/out.json | FileCheck --check-prefix=STATES %s
// STATES: ['Inner_pa', 'Inner_pa_0', 'Inner_pb_0', 'fixed', 'fixed_0', 'start', 'varying', 'varying_0']
// RUN: %qzm-pna -DSAME -o %t/same.json %s 2>&1 | FileCheck --check-prefix=SAME --implicit-check-not=warning: %s
// SAME: subparser-constant-argument.p4(28): [--Wwarn=parser-transition] warning: default: pb: unreachable case
// SAME-NEXT: default: pb;
#include <core.p4>
#include <pna.p4>

header h_t { bit<16> t; }
header b_t { bit<8> v; }
struct headers_t { h_t h; b_t a; b_t b; }
struct meta_t { }

parser Inner(packet_in pkt, inout headers_t hdr, in bit<16> kind) {
    state start {
        transition select(kind) {
            1: pa;
            default: pb;
        }
    }
    state pa { pkt.extract(hdr.a); transition accept; }
    state pb { pkt.extract(hdr.b); transition accept; }
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t m,
         in pna_main_parser_input_metadata_t istd) {
    Inner() inner;
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.t) {
            0: fixed;
            default: varying;
        }
    }
    state fixed { inner.apply(pkt, hdr, 1); transition accept; }
#ifdef SAME
    state varying { inner.apply(pkt, hdr, 1); transition accept; }
#else
    state varying { inner.apply(pkt, hdr, hdr.h.t); transition accept; }
#endif
}

control C(inout headers_t hdr, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { send_to_port((PortId_t)1); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(P(), C(), D()) main;
