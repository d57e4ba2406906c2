// REQUIRES: p4include, pna-backend
// A header literal emitted in a deparser is refused once, at the literal;
// the copies of its fields into the compiler's temporary, which have no
// place of their own, were refused after it, naming that temporary.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not=error:
// CHECK: deparser-literal-emit.p4([[# @LINE+13]]): [--Werror=unsupported] error: { a = hdr.h.b, b = hdr.h.a }: not supported within a deparser on this target
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct metadata_t { }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit((h_t){ a = hdr.h.b, b = hdr.h.a }); }
}
PNA_NIC(P(), C(), D()) main;
