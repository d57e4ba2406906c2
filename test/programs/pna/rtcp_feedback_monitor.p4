// An RTCP feedback monitor on the NIC of a video conferencing server. RTCP
// runs on the odd UDP port above its RTP stream (16385..32767 here); each
// compound packet starts with a sender or receiver report, which the
// monitor counts by kind. Payload-specific feedback asking for a key frame
// (PLI, format 1; FIR, format 4) is counted per sending stream in a
// register indexed by a hash of the SSRC, and a stream that asks too often
// is sent to the host's slow path rather than to the media engine. Known
// streams are listed in a table with a direct counter; its action decides
// the queue by a switch on the action run.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  IPPROTO_UDP = 17;

enum bit<8> RtcpType_t {
    SR = 200, RR = 201, SDES = 202, BYE = 203, APP = 204, RTPFB = 205, PSFB = 206
}

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
header rtcp_t {
    bit<2> version; bit<1> padding; bit<5> count; RtcpType_t pt;
    bit<16> length; bit<32> ssrc;
}
struct headers_t { ethernet_t ethernet; ipv4_t ipv4; udp_t udp; rtcp_t rtcp; }

struct metadata_t {
    bit<8>  kind;        // counter index
    bit<10> slot;
    bool    keyframe_req;
}

parser RtcpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, IPPROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort[0:0], hdr.udp.dstPort) {
            (1, 16385 .. 32767): parse_rtcp;
            default: accept;
        }
    }
    state parse_rtcp {
        pkt.extract(hdr.rtcp);
        transition select(hdr.rtcp.version, hdr.rtcp.pt) {
            (2, RtcpType_t.SR): accept;
            (2, RtcpType_t.RR): accept;
            (2, RtcpType_t.PSFB): feedback;
            default: accept;
        }
    }
    state feedback {
        transition select(hdr.rtcp.count) {
            1: keyframe;     // PLI
            4: keyframe;     // FIR
            default: accept;
        }
    }
    state keyframe {
        meta.keyframe_req = true;
        transition accept;
    }
}

control RtcpControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<8>>(8, PNA_CounterType_t.PACKETS_AND_BYTES) by_kind;
    Register<bit<16>, bit<10>>(1024) keyframe_asks;
    Hash<bit<10>>(PNA_HashAlgorithm_t.CRC32) ssrc_hash;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) stream_hits;

    action media(PortId_t port) { stream_hits.count(); send_to_port(port); }
    action slow_path(PortId_t port) { stream_hits.count(); send_to_port(port); }
    action unknown() { drop_packet(); }
    table streams {
        key = {
            hdr.ipv4.src   : lpm   @name("src");
            hdr.udp.dstPort: range @name("port");
        }
        actions = { media; slow_path; unknown; }
        const default_action = unknown();
        pna_direct_counter = stream_hits;
        size = 2048;
    }

    apply {
        if (!hdr.rtcp.isValid() || hdr.rtcp.version != 2) {
            send_to_port((PortId_t)0);
            return;
        }
        meta.kind = (bit<8>)(hdr.rtcp.pt - RtcpType_t.SR);
        by_kind.count(meta.kind);
        bit<16> asks = 0;
        if (meta.keyframe_req) {
            meta.slot = ssrc_hash.get_hash(hdr.rtcp.ssrc);
            asks = keyframe_asks.read(meta.slot);
            asks = asks |+| 1;
            keyframe_asks.write(meta.slot, asks);
        }
        switch (streams.apply().action_run) {
            media: {
                if (asks > 100) {
                    send_to_port((PortId_t)15);
                }
            }
            unknown: {
                hdr.ipv4.ttl = 0;
            }
        }
    }
}

control RtcpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(RtcpParser(), RtcpControl(), RtcpDeparser()) main;
