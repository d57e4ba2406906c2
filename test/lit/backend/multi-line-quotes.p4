// REQUIRES: p4include, pna-backend
// A statement or call written over several lines is quoted as written,
// joined on one line, as one on a single line is: not in the compiler's own
// form (temporaries, numbered fields, enumeration members as numbers). A
// comment that ends a line is no part of the quote.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// CHECK: multi-line-quotes.p4([[# @LINE + 11]]): [--Werror=unsupported] error: mirror_packet((MirrorSlotId_t)1, (MirrorSessionId_t)(bit<16>)hdr.h.a): not supported in parser on this target
// CHECK: multi-line-quotes.p4([[# @LINE + 19]]): [--Werror=unsupported] error: m.execute(hdr.h.a, PNA_MeterColor_t.GREEN): the target's meters are colour-blind
// CHECK: multi-line-quotes.p4([[# @LINE + 26]]): [--Werror=target-error] error: ck.add({ hdr.h.a, hdr.h.b }): the data of an InternetChecksum must be a multiple of 16 bits on this target, not 24 bits
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<16> b; }
struct hs_t { h_t h; }
struct m_t { PNA_MeterColor_t c; }
parser P(packet_in pkt, out hs_t hdr, inout m_t meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        mirror_packet((MirrorSlotId_t)1,    // the first slot
                      (MirrorSessionId_t)(bit<16>)hdr.h.a);
        transition accept;
    }
}
control C(inout hs_t hdr, inout m_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Meter<bit<8>>(16, PNA_MeterType_t.PACKETS) m;
    apply {
        meta.c = m.execute(hdr.h.a,
                           PNA_MeterColor_t.GREEN);
    }
}
control D(packet_out pkt, inout hs_t hdr, in m_t meta, in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({ hdr.h.a,
                 hdr.h.b });
        hdr.h.b = ck.get();
        pkt.emit(hdr.h);
    }
}
PNA_NIC(P(), C(), D()) main;
