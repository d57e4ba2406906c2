// A guard against the classic malformed-IPv4 attacks, on the NIC of a host
// whose stack is old and cannot be patched (an appliance, a controller on
// a plant floor). Each check has its own reason code, counted, and the
// operator chooses per reason whether the packet is dropped or only
// counted (a table keyed on the reason):
//   LAND          source address equal to the destination (the LAND attack)
//   OVERSIZE      a fragment whose end lies beyond 65535 bytes (ping of death)
//   TINY_FRAG     a TCP fragment at offset 8 bytes, which can overwrite the
//                 flags of the first one (RFC 1858), or a first TCP fragment
//                 too short to hold the flags
//   BAD_HEADER    a header length under 5 words, or a total length shorter
//                 than the header
//   MARTIAN       a loopback or zero source address from the network
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;

const PortId_t HOST_PORT = (PortId_t)32w0xf0;

enum bit<3> Reason_t {
    NONE       = 0,
    LAND       = 1,
    OVERSIZE   = 2,
    TINY_FRAG  = 3,
    BAD_HEADER = 4,
    MARTIAN    = 5
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
    bit<16> totalLen;
    bit<16> identification;
    bit<1>  reserved;
    bit<1>  dontFragment;
    bit<1>  moreFragments;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
}

struct metadata_t {
    Reason_t reason;
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition accept;
    }
}

// The first reason the header gives to distrust the packet.
Reason_t judge(in ipv4_t ip) {
    bit<16> headerBytes = (bit<16>)ip.ihl << 2;
    if (ip.ihl < 5 || ip.totalLen < headerBytes) {
        return Reason_t.BAD_HEADER;
    }
    if (ip.srcAddr == ip.dstAddr) {
        return Reason_t.LAND;
    }
    if (ip.srcAddr[31:24] == 127 || ip.srcAddr == 0) {
        return Reason_t.MARTIAN;
    }
    // Offset in bytes plus the fragment's payload, in 17 bits so that the
    // sum cannot wrap.
    bit<17> end = ((bit<17>)ip.fragOffset << 3) + (bit<17>)(ip.totalLen - headerBytes);
    if (end > 65535) {
        return Reason_t.OVERSIZE;
    }
    if (ip.protocol == PROTO_TCP) {
        if (ip.fragOffset == 1) {
            return Reason_t.TINY_FRAG;
        }
        // The flags sit in the 14th byte of the TCP header.
        if (ip.fragOffset == 0 && ip.moreFragments == 1 && ip.totalLen - headerBytes < 16) {
            return Reason_t.TINY_FRAG;
        }
    }
    return Reason_t.NONE;
}

control GuardControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, Reason_t>(8, PNA_CounterType_t.PACKETS_AND_BYTES) anomalies;

    action refuse() {
        drop_packet();
    }
    action tolerate() {
        send_to_port(HOST_PORT);
    }
    table policy {
        key = { meta.reason : exact; }
        actions = { refuse; tolerate; }
        default_action = refuse();
        size = 8;
    }

    apply {
        send_to_port(HOST_PORT);
        if (!hdr.ipv4.isValid()) {
            return;
        }
        meta.reason = judge(hdr.ipv4);
        if (meta.reason != Reason_t.NONE) {
            anomalies.count(meta.reason);
            policy.apply();
        }
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
