// REQUIRES: p4include, pna-backend
// The deparser's checksum reads its data as a list of fields: a constant, a
// computed value or a slice there is refused, and no pipeline description
// is written; in the control the mid end gives such values fields of their
// own, so a hash there takes them.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck --implicit-check-not=error: %s < %t/err.txt
// CHECK: (42): [--Werror=target-error] error: 8w0: only header and metadata fields can be hashed or summed on this target
// CHECK: (42): [--Werror=target-error] error: hdr.h.a + 1: only header and metadata fields
// CHECK: (42): [--Werror=target-error] error: hdr.h.b[7:0]: only header and metadata fields
// RUN: %qzm-pna -DFIELDS -o %t/ok.json %s 2> %t/ok.txt
// RUN: test ! -s %t/ok.txt
#include <core.p4>
#include <pna.p4>

header h_t { bit<16> a; bit<16> b; bit<8> c; }
struct H { h_t h; }
struct M { bit<32> hv; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) whole;
    apply {
        m.hv = whole.get_hash({ hdr.h.a + 1, 8w0, hdr.h.c });
        hdr.h.b = m.hv[15:0];
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
#ifdef FIELDS
        ck.add({ hdr.h.a, hdr.h.c, hdr.h.c });
#else
        ck.add({ 8w0, hdr.h.a + 1, hdr.h.b[7:0], hdr.h.c, hdr.h.c });
#endif
        hdr.h.b = ck.get();
        pkt.emit(hdr.h);
    }
}

PNA_NIC(P(), C(), D()) main;
