// REQUIRES: p4include, pna-backend
// A lookahead of bits written into a slice, or into a field of a stack
// element picked at run time, is read into a temporary first: the NIC
// takes a lookahead only as the whole source of a "set", and a slice
// becomes an expression over the whole field, a field of such an element
// the destination of an "assign" primitive. The lookahead stood inside
// that expression, or as the primitive's parameter, and the loader refused
// the file. With or without the optimiser the file loads and the bits go
// where the slices say.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/assignments.py --parser %t/out.json | FileCheck %s
// RUN: %qzm-pna -O0 -o %t/o0.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/o0.json
// RUN: python3 %S/Inputs/assignments.py --parser %t/o0.json | FileCheck %s
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; bit<8> c; bool f; bit<7> pad; }
struct headers_t { h_t h; h_t[2] s; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        pkt.extract(hdr.s.next);
        pkt.extract(hdr.s.next);
        hdr.h.a[3:0] = pkt.lookahead<bit<4>>();
// CHECK:      [[T:scalars\.[a-z_0-9]+]] = lookahead(0, 4)
// CHECK-NEXT: h.a = ((h.a & 240) | (([[T]] & 255) & 15))
        hdr.h.b[7:7] = pkt.lookahead<bit<1>>();
// CHECK-NEXT: [[T:scalars\.[a-z_0-9]+]] = lookahead(0, 1)
// CHECK-NEXT: h.b = ((h.b & 127) | (((([[T]] & 255) << 7) & 255) & 128))
        hdr.h.c[5:2] = pkt.lookahead<bit<4>>();
// CHECK-NEXT: [[T:scalars\.[a-z_0-9]+]] = lookahead(0, 4)
// CHECK-NEXT: h.c = ((h.c & 195) | (((([[T]] & 255) << 2) & 255) & 60))
        hdr.s[hdr.h.a[0:0]].a = pkt.lookahead<bit<8>>();
// CHECK-NEXT: [[T:scalars\.[a-z_0-9]+]] = lookahead(0, 8)
// CHECK-NEXT: s[(h.a & 1)].0 = [[T]]
        hdr.s[hdr.h.b[0:0]].b[3:0] = pkt.lookahead<bit<4>>();
// CHECK-NEXT: [[T:scalars\.[a-z_0-9]+]] = lookahead(0, 4)
// CHECK-NEXT: s[(h.b & 1)].1 = ((s[(h.b & 1)].1 & 240) | (([[T]] & 255) & 15))
        hdr.s[hdr.h.c[0:0]].f = pkt.lookahead<bool>();
// CHECK-NEXT: [[T:scalars\.[a-z_0-9]+]] = lookahead(0, 1)
// CHECK-NEXT: s[(h.c & 1)].3 = (b2d (d2b [[T]]))
        // A field the parser names takes the lookahead as it is.
        hdr.h.pad = pkt.lookahead<bit<7>>();
// CHECK-NEXT: h.pad = lookahead(0, 7)
// CHECK-NOT:  lookahead
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(P(), C(), D()) main;
