// A NIC that guards its hosts against NTP amplification. Replies from port
// 123 carrying the private "monlist" mode (mode 7) are the attack's
// signature: their count per source bucket is kept in a register, and a
// source past its allowance has its replies dropped. Ordinary server
// replies (mode 4) are passed with their TTL clamped and the
// reflection-safe flag set; a helper working on the IPv4 header in place
// updates the checksum incrementally for the changed TTL. A table of
// trusted servers, matched on the address's prefix, lifts the allowance.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> NTP_PORT = 123;
const bit<3>  MODE_SERVER = 4;
const bit<3>  MODE_PRIVATE = 7;
const bit<32> MONLIST_ALLOWANCE = 16;
const bit<8>  TTL_CEILING = 64;
const PortId_t UPLINK = (PortId_t) 32w1;
const PortId_t HOST_VPORT = (PortId_t) 32w0x100;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
    bit<16> totalLen;
    bit<16> identification;
    bit<3>  flags;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header ntp_t {
    bit<2>  leap;
    bit<3>  version;
    bit<3>  mode;
    bit<8>  stratum;
    bit<8>  poll;
    bit<8>  precision;
}

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    udp_t      udp;
    ntp_t      ntp;
}

struct meta_t {
    bit<12> bucket;
    bool    trusted;
    bit<32> seen;
}

// Lowers the TTL to `ceiling` and folds the change into the checksum (one's
// complement arithmetic over the 16-bit word that holds the TTL).
void clamp_ttl(inout ipv4_t ip, in bit<8> ceiling) {
    if (ip.ttl > ceiling) {
        bit<16> old_word = ip.ttl ++ ip.protocol;
        ip.ttl = ceiling;
        bit<16> new_word = ip.ttl ++ ip.protocol;
        bit<17> sum = (bit<17>) ~ip.hdrChecksum + (bit<17>) ~old_word + (bit<17>) new_word;
        bit<16> folded = sum[15:0] + (bit<16>) sum[16:16];
        ip.hdrChecksum = ~folded;
    }
}

// The bucket of a source: its low bits mixed with the next octet.
bit<12> source_bucket(in bit<32> addr) {
    return addr[11:0] ^ (4w0 ++ addr[19:12]);
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.protocol, hdr.ipv4.fragOffset) {
            (PROTO_UDP, 0): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.srcPort) {
            NTP_PORT: parse_ntp;
            default: accept;
        }
    }
    state parse_ntp {
        pkt.extract(hdr.ntp);
        transition accept;
    }
}

control GuardControl(inout headers_t hdr, inout meta_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<12>>(4096) monlist_seen;
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS) verdicts;

    action trust() {
        meta.trusted = true;
    }

    action distrust() {
        meta.trusted = false;
    }

    table trusted_servers {
        key = { hdr.ipv4.srcAddr : lpm @name("server"); }
        actions = { trust; distrust; }
        const default_action = distrust();
        size = 1024;
    }

    apply {
        if (!hdr.ntp.isValid()) {
            verdicts.count(0);
            send_to_port(istd.input_port == HOST_VPORT ? UPLINK : HOST_VPORT);
            return;
        }
        trusted_servers.apply();
        if (hdr.ntp.mode == MODE_PRIVATE && !meta.trusted) {
            meta.bucket = source_bucket(hdr.ipv4.srcAddr);
            meta.seen = monlist_seen.read(meta.bucket) + 1;
            monlist_seen.write(meta.bucket, meta.seen);
            if (meta.seen > MONLIST_ALLOWANCE) {
                verdicts.count(1);
                drop_packet();
                return;
            }
        }
        if (hdr.ntp.mode == MODE_SERVER) {
            clamp_ttl(hdr.ipv4, TTL_CEILING);
            // Reflection-safe: the low bit of the DSCP field.
            hdr.ipv4.tos = hdr.ipv4.tos | 8w0x04;
            verdicts.count(2);
        } else {
            verdicts.count(3);
        }
        send_to_port(HOST_VPORT);
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.ntp);
    }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
