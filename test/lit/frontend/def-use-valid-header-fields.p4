// REQUIRES: p4include, pna-backend
// Where a header is surely valid (a test of isValid() held: an if, a select
// on it, also the default case of a select whose earlier case takes the
// test's other value, a verify, a conditional expression, the right side of
// &&) and the only ways it can have become valid also wrote its fields (an
// extract; an out header of the parser and a local header start invalid),
// its fields are set: reading them does not warn. So is a field of a header
// that setValid() made valid and the statements right after it wrote (no
// branch between), and of a union member whose every write that may have
// made it valid wrote all its fields (a write of another member leaves it
// invalid; where nothing wrote the union, it is invalid). A header that
// setValid() alone may have made valid, or a field left unwritten after it,
// still warns there.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --Werror -o %t/out.json %s
// RUN: %qzm-pna -DUNSET -o %t/unset.json %s 2>&1 | FileCheck %s --implicit-check-not=warning:
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
header_union u_t { h_t h; h_t g; }
struct H { h_t h; h_t h2; h_t s; h_t v; h_t n; h_t g; u_t u; h_t d; }
struct M { bit<8> x; bit<8> y; bit<8> z; bit<8> w; bit<8> u; bool t; bit<8> f; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h2);
        transition select(hdr.h2.a) {
            1: one;
            2: two;
            3: made;
            4: uh;
            5: ug;
#ifdef UNSET
            6: other;
#endif
            default: join;
        }
    }
#ifdef UNSET
    // An earlier case that also needs another key to match proves nothing.
    state other {
        transition select(hdr.h2.b, hdr.d.isValid()) { (7, false): accept; default: otherRead; }
    }
    state otherRead {
        m.z = hdr.d.b;
        // CHECK: def-use-valid-header-fields.p4([[# @LINE-1]]): [--Wwarn=uninitialized-use] warning: hdr.d.b may be uninitialized
        transition accept;
    }
#endif
    state one {
        pkt.extract(hdr.h);
        pkt.extract(hdr.s);
        pkt.extract(hdr.v);
        pkt.extract(hdr.d);
        transition join;
    }
    state two {
#ifdef UNSET
        hdr.h.setValid();
#endif
        transition join;
    }
    state made {
        hdr.g.setValid();
        hdr.g.a = 1;
        hdr.g.b = 2;
        transition join;
    }
    state uh {
        pkt.extract(hdr.u.h);
        transition member;
    }
    state ug {
        pkt.extract(hdr.u.g);
        transition member;
    }
    state member {
        if (hdr.u.h.isValid()) { m.f = hdr.u.h.b; }
        transition join;
    }
    state join {
        if (hdr.g.isValid()) { m.f = hdr.g.b; }
        if (hdr.h.isValid()) { m.x = hdr.h.a; }
        // CHECK: def-use-valid-header-fields.p4([[# @LINE-1]]): [--Wwarn=uninitialized-use] warning: hdr.h.a may be uninitialized
        if (!hdr.n.isValid()) { } else { m.u = hdr.n.b; }
        m.y = hdr.v.isValid() ? hdr.v.a : 8w0;
        m.t = hdr.v.isValid() && hdr.v.b == 1;
        transition select(hdr.s.isValid(), hdr.u.g.isValid()) {
            (true, _): sel;
            (_, true): ug2;
            default: check;
        }
    }
    // Reached also where nothing wrote the union: its validity is still known.
    state ug2 {
        m.f = hdr.u.g.a;
        transition check;
    }
    state sel {
        m.z = hdr.s.a;
        transition check;
    }
    state check {
        verify(hdr.v.isValid(), error.NoMatch);
        m.w = hdr.v.a;
        transition select(hdr.d.isValid()) { false: accept; default: rd; }
    }
    state rd {
        m.z = hdr.d.a;
        transition select(hdr.h2.b, hdr.s.isValid()) {
            (1, _): accept;
            (_, false): accept;
            default: tup;
        }
    }
    state tup {
        m.z = hdr.s.b;
        transition select(!hdr.n.isValid()) { true: accept; _: neg; }
    }
    state neg {
        m.u = hdr.n.a;
        transition accept;
    }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        h_t never;
        if (never.isValid()) { hdr.h.a = never.a; }
        h_t filled;
        if (m.t) {
            filled.setValid();
            filled.b = 2;
            m.x = 1;
            filled.a = m.x;
        }
        if (filled.isValid()) { hdr.h.b = filled.b; }
        u_t un;
        if (m.t) { un.h = hdr.h; } else { un.g = hdr.g; }
        if (un.h.isValid()) { hdr.h.b = un.h.b; }
#ifdef UNSET
        h_t made;
        if (m.t) { made.setValid(); }
        if (made.isValid()) { hdr.h.b = made.b; }
        // CHECK: def-use-valid-header-fields.p4([[# @LINE-1]]): [--Wwarn=uninitialized-use] warning: made.b may be uninitialized
        h_t half;
        if (m.t) { half.setValid(); half.a = 1; }
        if (half.isValid()) { hdr.h.b = half.b; }
        // CHECK: def-use-valid-header-fields.p4([[# @LINE-1]]): [--Wwarn=uninitialized-use] warning: half.b may be uninitialized
        h_t late;
        if (m.t) { late.setValid(); late.a = 1; if (m.x == 0) { late.b = 2; } }
        if (late.isValid()) { hdr.h.b = late.b; }
        // CHECK: def-use-valid-header-fields.p4([[# @LINE-1]]): [--Wwarn=uninitialized-use] warning: late.b may be uninitialized
        u_t us;
        if (m.t) { us.h.setValid(); } else { us.g = hdr.g; }
        if (us.h.isValid()) { hdr.h.b = us.h.b; }
        // CHECK: def-use-valid-header-fields.p4([[# @LINE-1]]): [--Wwarn=uninitialized-use] warning: us.h.b may be uninitialized
#endif
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
