#include <core.p4>
header h_t { bit<8> f; }
struct hs { h_t h; }
parser P(packet_in pkt, out hs hdr) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.f) {
            1: accept;
            default: reject;
        }
    }
}
control C(inout hs hdr) {
    action a() { hdr.h.f = 1; }
    table t {
        key = { hdr.h.f : exact; }
        actions = { a; NoAction; }
    }
    apply {
        if (hdr.h.isValid()) {
            t.apply();
        }
    }
}

package Main();
Main() main;
