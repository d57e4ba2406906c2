// REQUIRES: p4include, pna-backend
// A parser's checksum summing a header of a union stack's last element
// gets the one error that says why (its fields are read in select keys
// only), not a second one claiming it is no header.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck --implicit-check-not=error: %s < %t/err.txt
// CHECK: ([[# @LINE+13]]): [--Werror=target-error] error: ck.add(hdr.us.last.h): a field of the last element of a header union stack can only be a select key on this target
#include <core.p4>
#include <pna.p4>
header h_t { bit<16> a; bit<16> b; }
header g_t { bit<16> c; }
header_union u_t { h_t h; g_t g; }
struct headers_t { u_t[2] us; }
struct meta_t {}
parser P(packet_in pkt, out headers_t hdr, inout meta_t m,
         in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ck;
    state start {
        pkt.extract(hdr.us.next.h);
        ck.add(hdr.us.last.h);
        verify(ck.get() == 0, error.NoMatch);
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { send_to_port((PortId_t) 32w1); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.us); }
}
PNA_NIC(P(), C(), D()) main;
