// REQUIRES: p4include, pna-backend
// A branch that ends in exit or return, a switch case that does, and an
// action of a table that exits on every path bring no header validity to
// the join after them: a header made invalid only on such a path is valid
// where the program goes on. A header that may be invalid on a path that
// does get there still is reported. Past an if one of whose branches jumps,
// the condition has the value that leads into the other branch:
// `if (!h.isValid()) { return; }` leaves h valid, for a union too.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=warning: %s
#include <core.p4>
#include <pna.p4>
header a_t { bit<8> x; }
header b_t { bit<8> y; }
header_union u_t { a_t p; b_t q; }
struct headers_t { a_t a; a_t b; a_t c; a_t d; a_t e; a_t f; a_t g; a_t h; a_t i; a_t j; u_t u; }
struct meta_t { bit<8> c; bool f; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.a);
        pkt.extract(hdr.b);
        pkt.extract(hdr.c);
        pkt.extract(hdr.d);
        pkt.extract(hdr.e);
        pkt.extract(hdr.f);
        pkt.extract(hdr.g);
        pkt.extract(hdr.h);
        pkt.extract(hdr.i);
        pkt.extract(hdr.j);
        transition select(hdr.j.x) { 1: p; default: q; }
    }
    state p { pkt.extract(hdr.u.p); transition accept; }
    state q {
        pkt.extract(hdr.u.q);
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action pop() { hdr.c.setInvalid(); }
    action keep() { }
    action drop_it() { hdr.d.setInvalid(); exit; }
    action clear_f() { hdr.f.setInvalid(); }
    table t { key = { meta.c : exact; } actions = { pop; keep; } default_action = keep(); }
    table u { key = { meta.c : exact; } actions = { drop_it; keep; } default_action = keep(); }
    table v {
        key = { meta.c : exact; }
        actions = { drop_it; clear_f; keep; }
        default_action = keep();
    }
    apply {
        if (meta.f) { hdr.a.setInvalid(); exit; }
        meta.c = hdr.a.x;
        if (meta.c == 1) { meta.c = 2; } else { hdr.b.setInvalid(); return; }
        meta.c = hdr.b.x;
        switch (t.apply().action_run) {
            pop: { exit; }
            default: { }
        }
        meta.c = hdr.c.x;
        u.apply();
        meta.c = hdr.d.x;
        if (meta.f) { hdr.e.setInvalid(); exit; }
        if (meta.c == 3) { hdr.e.setInvalid(); }
        // CHECK: def-use-validity-after-jumps.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header hdr.e
        meta.c = hdr.e.x;
        v.apply();
        // CHECK: def-use-validity-after-jumps.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header hdr.f
        meta.c = hdr.f.x;
        if (meta.c == 4) { hdr.g.setInvalid(); }
        if (!hdr.g.isValid()) { return; }
        meta.c = hdr.g.x;
        if (meta.c == 5) { hdr.h.setInvalid(); hdr.i.setInvalid(); }
        if (hdr.h.isValid() && hdr.i.isValid()) { meta.c = 1; } else { exit; }
        meta.c = hdr.h.x + hdr.i.x;
        if (meta.c == 6) { hdr.u.q.setInvalid(); }
        if (!hdr.u.isValid()) { return; }
        if (hdr.u.p.isValid()) { meta.c = hdr.u.p.x; } else { meta.c = hdr.u.q.y; }
        if (meta.c == 7) { hdr.j.setInvalid(); }
        if (!hdr.j.isValid()) { meta.c = 0; }
        // CHECK: def-use-validity-after-jumps.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header hdr.j
        meta.c = hdr.j.x;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
