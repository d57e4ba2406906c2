// REQUIRES: p4include, pna-backend
// A deparser statement the target cannot run is reported once, quoted as
// written: a hash that the compiler takes into a temporary before the
// slice of it is stored, and a checksum stored into a slice of a field,
// which the compiler rewrites into a copy of the whole field.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// CHECK: deparser-refusal-quotes.p4([[# @LINE + 19]]): [--Werror=unsupported] error: hh.get_hash({hdr.h.b}): not supported within a deparser on this target
// CHECK: deparser-refusal-quotes.p4([[# @LINE + 19]]): [--Werror=unsupported] error: hdr.h.e[15:0] = ck.get(): not supported within a deparser on this target
// RUN: test ! -e %t/out.json
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<16> b; bit<32> e; }
struct H { h_t h; }
struct M { bit<8> x; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) { apply { } }
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) hh;
    InternetChecksum() ck;
    apply {
        ck.add(hdr.h.b);
        hdr.h.a = hh.get_hash({hdr.h.b})[7:0];
        hdr.h.e[15:0] = ck.get();
        pkt.emit(hdr.h);
    }
}
PNA_NIC(P(), C(), D()) main;
