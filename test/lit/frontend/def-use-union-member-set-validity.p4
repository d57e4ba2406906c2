// REQUIRES: p4include, pna-backend
// A header union declared locally starts with every member invalid, and
// setValid() or setInvalid() of a member decides the validity of every
// member: a later isValid() of that member or of another one reads a known
// value and draws no "may be uninitialized" (with --Werror, the program was
// refused). Reading a field of a member made valid but never written still
// warns.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --Werror -o %t/out.json %s
// RUN: %veska-json-check %t/out.json
// RUN: %qzm-pna -DREAD -o %t/read.json %s 2>&1 | FileCheck --check-prefix=READ --implicit-check-not=warning: %s
// READ: def-use-union-member-set-validity.p4([[# @LINE+29]]): [--Wwarn=uninitialized-use] warning: w.x.b may be uninitialized
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<16> c; }
header g_t { bit<8> v; }
header_union U { h_t x; }
header_union V { h_t x; g_t y; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action drop_y() { V v; v.y.setInvalid(); if (v.x.isValid()) { hdr.h.c = 5; } }
    apply {
        U u;
        u.x.setValid();
        if (u.x.isValid()) { hdr.h.a = 1; }
        U n;
        n.x.setInvalid();
        if (n.x.isValid()) { hdr.h.a = 2; }
        V w;
        w.y.setValid();
        w.y.v = hdr.h.b;
        if (w.y.isValid()) { hdr.h.b = w.y.v + 1; }
        if (w.x.isValid()) { hdr.h.c = 3; }
        w.x.setValid();
#ifdef READ
        hdr.h.b = w.x.b;
#endif
        if (w.x.isValid() && !w.y.isValid()) { hdr.h.c = 4; }
        drop_y();
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
