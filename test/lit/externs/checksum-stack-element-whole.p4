// REQUIRES: p4include, pna-backend
// A parser's checksum summing a stack's "last" element as a whole gets the
// one error that says why (the element as a whole has no form on the
// target), not a second one claiming it is no header; listing its fields
// compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck --implicit-check-not=error: %s < %t/err.txt
// CHECK: ([[# @LINE+16]]): [--Werror=target-error] error: hdr.s.last: the "last" element of a header stack as a whole is not supported on this target
// CHECK: ([[# @LINE+16]]): [--Werror=target-error] error: hdr.s.last: the "last" element
// RUN: %qzm-pna -DFIELDS -o %t/ok.json %s 2> %t/ok.txt
// RUN: test ! -s %t/ok.txt
// RUN: %veska-json-check %t/ok.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<16> a; bit<16> b; }
struct headers_t { h_t[2] s; h_t g; }
struct meta_t {}
parser P(packet_in pkt, out headers_t hdr, inout meta_t m,
         in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ck;
    state start {
        pkt.extract(hdr.s.next);
#ifndef FIELDS
        ck.add(hdr.s.last);
        ck.add({ hdr.s.last, hdr.s[0].a });
#else
        ck.add({ hdr.s.last.a, hdr.s.last.b });
#endif
        verify(ck.get() == 0, error.NoMatch);
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { send_to_port((PortId_t) 32w1); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.s); }
}
PNA_NIC(P(), C(), D()) main;
