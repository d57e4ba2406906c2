// REQUIRES: p4include, pna-backend
// The target sums the data of an InternetChecksum in 16-bit words and
// aborts on data that does not fill them: data of a width known at compile
// time that is not a multiple of 16 bits is refused, in the parser and in
// the deparser, and no pipeline description is written; the call is quoted
// as written, not with the parser's temporaries. A header with a
// varbit field has a width known only per packet, and is taken.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DODD -o %t/odd.json %s 2> %t/odd.txt
// RUN: test ! -e %t/odd.json
// RUN: FileCheck --implicit-check-not=error: %s < %t/odd.txt
// CHECK: (41): [--Werror=target-error] error: ck.add({hdr.ip.ttl, hdr.ip.proto, hdr.ip.frag, hdr.ip.flags, hdr.ip.tos}): the data of an InternetChecksum must be a multiple of 16 bits on this target, not 40 bits
// CHECK: (67): [--Werror=target-error] error: ck.subtract({hdr.ip.ttl}): the data of an InternetChecksum must be a multiple of 16 bits on this target, not 8 bits
// RUN: %qzm-pna -o %t/ok.json %s 2> %t/ok.txt
// RUN: test ! -s %t/ok.txt
#include <core.p4>
#include <pna.p4>

header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> len;
    bit<16> id; bit<3> flags; bit<13> frag;
    bit<8> ttl; bit<8> proto; bit<16> csum;
    bit<32> src; bit<32> dst;
}
header options_t { varbit<320> data; }
struct headers_t { ipv4_t ip; options_t opt; }
struct meta_t { bit<16> sum; bit<1> bad; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ck;
    state start {
        pkt.extract(hdr.ip);
        pkt.extract(hdr.opt, ((bit<32>)hdr.ip.ihl - 5) * 32);
        ck.clear();
        ck.add({hdr.ip.version, hdr.ip.ihl, hdr.ip.tos, hdr.ip.len, hdr.ip.id,
                hdr.ip.flags, hdr.ip.frag, hdr.ip.ttl, hdr.ip.proto,
                hdr.ip.src, hdr.ip.dst});
        ck.add(hdr.opt);
#ifdef ODD
        ck.add({hdr.ip.ttl, hdr.ip.proto, hdr.ip.frag, hdr.ip.flags, hdr.ip.tos});
#endif
        meta.sum = ck.get();
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        if (meta.sum != hdr.ip.csum) meta.bad = 1;
        hdr.ip.ttl = hdr.ip.ttl - 1;
        send_to_port((PortId_t)0);
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.ip.version, hdr.ip.ihl, hdr.ip.tos, hdr.ip.len, hdr.ip.id,
                hdr.ip.flags, hdr.ip.frag, hdr.ip.ttl, hdr.ip.proto,
                hdr.ip.src, hdr.ip.dst});
        ck.add(hdr.opt);
#ifdef ODD
        ck.subtract({hdr.ip.ttl});
#endif
        hdr.ip.csum = ck.get();
        pkt.emit(hdr.ip);
        pkt.emit(hdr.opt);
    }
}

PNA_NIC(P(), C(), D()) main;
