// A Port Control Protocol server in the NIC of a carrier-grade NAT, for an
// access provider whose subscribers run games and cameras behind it. Most
// subscribers' mappings are static, provisioned with their line; the NIC
// answers their MAP requests (UDP to port 5351, over IPv4 or IPv6) itself
// from the mapping table, and leaves PEER, ANNOUNCE, requests with options
// and deletions (lifetime zero) to the PCP daemon on the host. A request
// is answered by turning the packet round: addresses, ports and MACs are
// swapped, the R bit is set, the result code filled in, the lifetime cut
// to what the mapping allows, the epoch time written over the client
// address, and the assigned external port and address over the suggested
// ones. A request whose client address is not its source gets
// ADDRESS_MISMATCH, one of an unsupported version UNSUPP_VERSION, one
// without a static mapping NOT_AUTHORIZED. Runt requests, and responses
// sent to the server, are discarded. Over IPv4 the UDP checksum is zeroed;
// over IPv6 it is updated for the words that changed. Requests are
// counted by opcode and responses by result code.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDP      = 17;
const bit<16> PCP_PORT       = 5351;
const bit<8>  PCP_VERSION    = 2;
const bit<7>  OP_MAP         = 1;
const bit<16> MAP_UDP_LEN    = 8 + 24 + 36;     // no options
const bit<96> V4_MAPPED      = 96w0xffff;       // ::ffff:0:0/96
const PortId_t DAEMON_VPORT  = (PortId_t) 32w0x100;
const PortId_t DISCARD_VPORT = (PortId_t) 32w0x1ff;

enum bit<8> Result_t { SUCCESS = 0, UNSUPP_VERSION = 1, NOT_AUTHORIZED = 2, ADDRESS_MISMATCH = 12 }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4>  version;  bit<4> ihl;  bit<8> diffserv;  bit<16> totalLen;
    bit<16> identification;  bit<3> flags;  bit<13> fragOffset;
    bit<8>  ttl;  bit<8> protocol;  bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}
header ipv6_t {
    bit<4>   version;  bit<8> trafficClass;  bit<20> flowLabel;
    bit<16>  payloadLen;  bit<8> nextHdr;  bit<8> hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }

// The common header. A request has 16 reserved bits and the client address;
// a response, the result in the second byte, the epoch time and zeros.
header pcp_t {
    bit<8>   version;  bit<1> r;  bit<7> opcode;  bit<8> reserved;  bit<8> result;
    bit<32>  lifetime;
    bit<128> addr;
}

header pcp_map_t {
    bit<96>  nonce;
    bit<8>   protocol;  bit<24> reserved;
    bit<16>  internalPort;  bit<16> externalPort;
    bit<128> externalAddr;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
    udp_t      udp;
    pcp_t      pcp;
    pcp_map_t  map;
}

// The words a response rewrites, as the UDP checksum sees them.
struct pcp_words_t {
    bit<16>  opWord;  bit<16> resultWord;  bit<32> lifetime;
    bit<128> addr;  bit<16> externalPort;  bit<128> externalAddr;
}

struct metadata_t {
    bit<128>    source;       // the source address as PCP writes it
    pcp_words_t before;       // equal unless the IPv6 checksum must change
    pcp_words_t after;
}

parser PcpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.source = V4_MAPPED ++ hdr.ipv4.srcAddr;
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.source = hdr.ipv6.srcAddr;
        transition select(hdr.ipv6.nextHdr) {
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            PCP_PORT: parse_pcp;
            default: accept;
        }
    }
    // A runt request ends the parse early, with an error.
    state parse_pcp {
        pkt.extract(hdr.pcp);
        transition select(hdr.pcp.opcode) {
            OP_MAP: parse_map;
            default: accept;
        }
    }
    state parse_map { pkt.extract(hdr.map); transition accept; }
}

control PcpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<7>>(128, PNA_CounterType_t.PACKETS) by_opcode;
    Counter<bit<64>, bit<8>>(16, PNA_CounterType_t.PACKETS) by_result;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) mapping_hits;
    // When the server's epoch began, in microseconds of NIC time.
    Register<bit<64>, bit<1>>(1) epoch_start;
    bit<32> max_lifetime = 0;

    action to_daemon() { send_to_port(DAEMON_VPORT); }
    action discard() { send_to_port(DISCARD_VPORT); }
    action static_mapping(bit<16> ext_port, bit<128> ext_addr, bit<32> lifetime) {
        hdr.map.externalPort = ext_port;
        hdr.map.externalAddr = ext_addr;
        max_lifetime = lifetime;
    }
    action no_mapping() { }
    table mappings {
        key = {
            meta.source          : exact @name("client");
            hdr.map.protocol     : exact @name("protocol");
            hdr.map.internalPort : exact @name("internal_port");
        }
        actions = { static_mapping; @defaultonly no_mapping; }
        const default_action = no_mapping();
        pna_direct_counter = mapping_hits;
        size = 16384;
    }

    action words(out pcp_words_t w) {
        w = { hdr.pcp.version ++ hdr.pcp.r ++ hdr.pcp.opcode,
              hdr.pcp.reserved ++ hdr.pcp.result, hdr.pcp.lifetime, hdr.pcp.addr,
              hdr.map.externalPort, hdr.map.externalAddr };
    }
    // Turns the request round; the caller then sets the lifetime.
    action respond(Result_t result) {
        words(meta.before);
        // 2^20 microseconds pass for a second of epoch time.
        bit<64> us = (TimestampUint_t) istd.timestamp - epoch_start.read(0);
        hdr.pcp = { PCP_VERSION, 1, hdr.pcp.opcode, 0, (bit<8>) result,
                    hdr.pcp.lifetime, (us >> 20)[31:0] ++ 96w0 };
        hdr.ethernet = { hdr.ethernet.src, hdr.ethernet.dst, hdr.ethernet.etherType };
        hdr.udp = { hdr.udp.dstPort, hdr.udp.srcPort, hdr.udp.length, hdr.udp.checksum };
        send_to_port(istd.input_port);
    }

    apply {
        meta.before = { 0, 0, 0, 0, 0, 0 };
        meta.after = meta.before;
        to_daemon();
        if (!hdr.udp.isValid() || hdr.udp.dstPort != PCP_PORT) {
            exit;
        }
        if (istd.parser_error != error.NoError || hdr.pcp.r == 1) {
            discard();
            exit;
        }
        by_opcode.count(hdr.pcp.opcode);
        if (hdr.pcp.version != PCP_VERSION || !hdr.map.isValid()) {
            // The daemon answers NAT-PMP (version 0) and other opcodes.
            if (hdr.pcp.version > PCP_VERSION && hdr.map.isValid()) {
                respond(Result_t.UNSUPP_VERSION);
                hdr.pcp.lifetime = 0;
            }
        } else if (hdr.udp.length < MAP_UDP_LEN) {
            discard();
        } else if (hdr.udp.length > MAP_UDP_LEN || hdr.pcp.lifetime == 0) {
            to_daemon();   // options, or a deletion
        } else if (hdr.pcp.addr != meta.source) {
            respond(Result_t.ADDRESS_MISMATCH);
            hdr.pcp.lifetime = 0;
        } else {
            switch (mappings.apply().action_run) {
                static_mapping: {
                    respond(Result_t.SUCCESS);
                    if (hdr.pcp.lifetime > max_lifetime) {
                        hdr.pcp.lifetime = max_lifetime;
                    }
                }
                no_mapping: {
                    respond(Result_t.NOT_AUTHORIZED);
                    hdr.pcp.lifetime = 0;
                }
            }
        }
        if (hdr.pcp.r == 0) {
            exit;   // not answered here
        }
        by_result.count(hdr.pcp.result);
        if (hdr.ipv4.isValid()) {
            hdr.ipv4 = { 4, 5, hdr.ipv4.diffserv, hdr.ipv4.totalLen, 0, 0, 0, 64,
                         PROTO_UDP, 0, hdr.ipv4.dstAddr, hdr.ipv4.srcAddr };
            hdr.udp.checksum = 0;
            meta.after = meta.before;
        } else {
            bit<128> a = hdr.ipv6.srcAddr;
            hdr.ipv6.srcAddr = hdr.ipv6.dstAddr;
            hdr.ipv6.dstAddr = a;
            hdr.ipv6.hopLimit = 64;
            words(meta.after);
        }
    }
}

control PcpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;
    InternetChecksum() udp_sum;
    apply {
        ip_sum.clear();
        ip_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                     hdr.ipv4.totalLen, hdr.ipv4.identification,
                     hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                     hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ip_sum.get();
        // Swapped addresses and ports leave the UDP sum as it was; only the
        // rewritten PCP words change it, and only over IPv6.
        udp_sum.set_state(~hdr.udp.checksum);
        udp_sum.subtract(meta.before);
        udp_sum.add(meta.after);
        hdr.udp.checksum = udp_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.pcp);
        pkt.emit(hdr.map);
    }
}

PNA_NIC(PcpParser(), PcpControl(), PcpDeparser()) main;
