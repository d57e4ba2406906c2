// A varbit value copied out of its header (a checksum over a variable-length
// field makes such a copy) has no instance to live in on this target: the
// run is refused and no pipeline description names a missing instance.
// REQUIRES: p4-parser, p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s
// RUN: %not test -e %t/out.json
// CHECK: varbit-copy.p4([[# @LINE + 17]]): [--Werror=unsupported] error: VESKA does not support a variable-length value outside a header; this use copies the value into a variable
// CHECK-NEXT: ck.add({ hdr.o.opts });
// The same for a hash's list: the field is in its header, the copy is not.
// RUN: %not %qzm-pna -DHASH -o %t/out.json %s 2>&1 | FileCheck --check-prefix=HASH %s
// HASH: varbit-copy.p4([[# @LINE + 20]]): [--Werror=unsupported] error: VESKA does not support a variable-length value outside a header; this use copies the value into a variable
// HASH-NEXT: meta.x = (bit<8>)hh.get_hash({ hdr.h.len, hdr.o.opts });
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> len; }
header o_t { varbit<64> opts; }
struct headers_t { h_t h; o_t o; }
struct meta_t { bit<8> x; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ck;
    state start {
        pkt.extract(hdr.h);
        pkt.extract(hdr.o, (bit<32>)hdr.h.len);
        ck.add({ hdr.o.opts });
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
#ifdef HASH
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) hh;
    apply { meta.x = (bit<8>)hh.get_hash({ hdr.h.len, hdr.o.opts }); }
#else
    apply { }
#endif
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
