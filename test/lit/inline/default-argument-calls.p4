// REQUIRES: p4include, pna-backend
// Two applications of one instance pass the same packet, one of them by
// name: a call completed with a default value names all its arguments, or
// the program names them itself. The packet is the same value either way,
// so the instance is inlined at both calls.
//   default  a sub-parser applied once with its default, once without
//   DEPARSER a deparser's sub-control applied the same way
//   NAMED    a sub-parser applied once by position, once by name
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck %s < %t/out.json
// RUN: %qzm-pna -DDEPARSER -o %t/deparser.json %s 2> %t/deparser.txt
// RUN: test ! -s %t/deparser.txt
// RUN: %veska-json-check %t/deparser.json
// RUN: %qzm-pna -DNAMED -o %t/named.json %s 2> %t/named.txt
// RUN: test ! -s %t/named.txt
// RUN: %veska-json-check %t/named.json
// RUN: FileCheck %s < %t/named.json
// CHECK: "parser_ops" : [
// CHECK-DAG: "value" : "0x01"
// CHECK-DAG: "value" : "0x02"
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t h; h_t h2; }
struct M { bit<8> m; }
parser Sub(packet_in pkt, out h_t x, in bit<8> k = 1) {
    state start { pkt.extract(x); x.a = x.a + k; transition accept; }
}
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    Sub() s;
    state start {
#ifdef NAMED
        s.apply(pkt, hdr.h, 1);
        s.apply(k = 2, x = hdr.h2, pkt = pkt);
#else
        s.apply(pkt, hdr.h);
        s.apply(pkt, hdr.h2, 2);
#endif
        transition accept;
    }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
#ifdef DEPARSER
control Emit(packet_out pkt, in h_t h, in bool doit = true) {
    apply { if (doit) { pkt.emit(h); } }
}
#endif
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
#ifdef DEPARSER
    Emit() e;
    apply { e.apply(pkt, hdr.h); e.apply(pkt, hdr.h2, false); }
#else
    apply { pkt.emit(hdr.h); pkt.emit(hdr.h2); }
#endif
}
PNA_NIC(P(), C(), D()) main;
