// REQUIRES: p4include, pna-backend
// An exit that stands after a return in its block never runs, so a call
// whose arguments are evaluated apart (here g(meta.x) writes meta.x, which
// the next argument passes inout) is compiled like a call of a callee that
// does not exit: with b = 5, g makes meta.x 6, p = q = 6 and q + p = 12 is
// copied back, so a = 0x0c. A reachable exit still gets the call refused.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DACTION -o %t/action.json %s 2>&1 | FileCheck --check-prefix=OK %s
// RUN: %veska-json-check %t/action.json
// RUN: %examples/../test/fuzz/veska_sim.py %t/action.json 0105 | FileCheck --check-prefix=SIM %s
// RUN: %qzm-pna -DCONTROL -o %t/control.json %s 2>&1 | FileCheck --check-prefix=OK %s
// RUN: %veska-json-check %t/control.json
// RUN: %examples/../test/fuzz/veska_sim.py %t/control.json 0105 | FileCheck --check-prefix=SIM %s
// RUN: %not %qzm-pna -DACTION -DREACHABLE -o %t/reachable.json %s 2>&1 | FileCheck --check-prefix=REFUSED %s
// OK-NOT: error
// SIM: packet 0c05
// REFUSED: error: a(g(meta.x), meta.x): an exit in a would skip copying back the arguments of this call
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }
bit<8> g(inout bit<8> i) { i = i + 1; return i; }
control S(in bit<8> p, inout bit<8> q) {
    apply {
        if (p == 0) {
            return;
            exit;
        }
        q = q + p;
    }
}
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    S() s;
    action a(in bit<8> p, inout bit<8> q) {
        q = q + p;
#if !defined(REACHABLE)
        return;
#endif
        exit;
    }
    apply {
        meta.x = hdr.h.b;
#if defined(ACTION)
        a(g(meta.x), meta.x);
#else
        s.apply(g(meta.x), meta.x);
#endif
        hdr.h.a = meta.x;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
