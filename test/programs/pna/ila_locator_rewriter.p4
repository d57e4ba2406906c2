// Identifier-locator addressing (ILA) on a host's PNA NIC. Applications
// talk to stable SIR addresses (a SIR prefix and a 64-bit identifier); on
// the way to the network the NIC looks the identifier up and writes the
// locator of the host that holds it over the destination's upper 64 bits,
// and on the way in it writes the SIR prefix back over its own locator. The
// TCP or UDP checksum covers the address, so each mapping says how it is
// kept right: adjusted here (one's-complement arithmetic over the 64 bits
// that changed), already neutral (the identifier was made so by its
// issuer), or left alone (a UDP checksum of zero). Identifiers nobody maps
// go to the control plane, which resolves them.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

const PortId_t NET_PORT  = (PortId_t) 1;
const PortId_t HOST_PORT = (PortId_t) 0;
const PortId_t CPU_PORT  = (PortId_t) 0xfffffffd;

// How a mapping keeps the transport checksum right.
enum bit<2> csum_mode_t {
    ADJUST  = 0,
    NEUTRAL = 1,
    NONE    = 2
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<64>  dstLocator;
    bit<64>  dstIdentifier;
}

header tcp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t ethernet;
    ipv6_t     ipv6;
    tcp_t      tcp;
    udp_t      udp;
}

struct metadata_t {
    bit<64>     old_locator;
    bit<64>     new_locator;
    csum_mode_t mode;
    bool        rewritten;
}

// A 32-bit sum of 16-bit words folded into their one's-complement sum
// (two folds are enough for up to 65537 words).
bit<16> fold(in bit<32> sum) {
    bit<32> once = (bit<32>) sum[15:0] + (bit<32>) sum[31:16];
    return once[15:0] + once[31:16];
}

// The checksum once 64 bits it covers changed from old to new: the sum
// loses the old words (adds their complements) and gains the new ones.
bit<16> csum_replace64(in bit<16> csum, in bit<64> old, in bit<64> new) {
    bit<32> sum = (bit<32>) ~csum
        + (bit<32>) ~old[63:48] + (bit<32>) ~old[47:32]
        + (bit<32>) ~old[31:16] + (bit<32>) ~old[15:0]
        + (bit<32>) new[63:48] + (bit<32>) new[47:32]
        + (bit<32>) new[31:16] + (bit<32>) new[15:0];
    return ~fold(sum);
}

parser IlaParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.nextHdr) {
            PROTO_TCP: parse_tcp;
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition accept;
    }
}

// The transport checksum after the locator changed, by the mapping's mode.
control FixChecksum(inout headers_t hdr, in metadata_t meta) {
    apply {
        if (meta.mode != csum_mode_t.ADJUST) {
            return;
        }
        if (hdr.tcp.isValid()) {
            hdr.tcp.checksum = csum_replace64(hdr.tcp.checksum, meta.old_locator, meta.new_locator);
        } else if (hdr.udp.isValid() && hdr.udp.checksum != 0) {
            bit<16> c = csum_replace64(hdr.udp.checksum, meta.old_locator, meta.new_locator);
            // Zero means "no checksum" in UDP; its one's-complement twin
            // stands for it.
            hdr.udp.checksum = (c == 0) ? 16w0xffff : c;
        }
    }
}

control IlaControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    FixChecksum() fix_checksum;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) mapped_bytes;

    action set_locator(bit<64> locator, csum_mode_t mode) {
        meta.old_locator = hdr.ipv6.dstLocator;
        meta.new_locator = locator;
        meta.mode = mode;
        hdr.ipv6.dstLocator = locator;
        meta.rewritten = true;
        mapped_bytes.count();
    }
    action resolve() {
        send_to_port(CPU_PORT);
        mapped_bytes.count();
    }

    // Outbound: the SIR prefix and identifier to the locator.
    table ila_map {
        key = {
            hdr.ipv6.dstLocator    : exact @name("sir_prefix");
            hdr.ipv6.dstIdentifier : exact @name("identifier");
        }
        actions = { set_locator; resolve; }
        const default_action = resolve();
        pna_direct_counter = mapped_bytes;
        size = 65536;
    }

    action set_sir(bit<64> sir_prefix, csum_mode_t mode) {
        meta.old_locator = hdr.ipv6.dstLocator;
        meta.new_locator = sir_prefix;
        meta.mode = mode;
        hdr.ipv6.dstLocator = sir_prefix;
        meta.rewritten = true;
    }

    // Inbound: this host's locators back to the SIR prefix.
    table ila_local {
        key = {
            hdr.ipv6.dstLocator : exact @name("locator");
        }
        actions = { set_sir; NoAction; }
        default_action = NoAction();
        size = 16;
    }

    apply {
        if (!hdr.ipv6.isValid()) {
            send_to_port(istd.input_port == NET_PORT ? HOST_PORT : NET_PORT);
            return;
        }
        if (istd.input_port == NET_PORT) {
            send_to_port(HOST_PORT);
            ila_local.apply();
        } else {
            send_to_port(NET_PORT);
            ila_map.apply();
        }
        if (meta.rewritten) {
            fix_checksum.apply(hdr, meta);
        }
    }
}

control IlaDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(IlaParser(), IlaControl(), IlaDeparser()) main;
