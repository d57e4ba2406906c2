// Packet deduplication on the capture NIC of a monitoring appliance. Taps
// and SPAN ports on several links see the same packet more than once (once
// per link it crosses), and the analysis tools behind the NIC want it only
// once. A packet's signature is a hash of what a router does not change:
// the IPv4 addresses, protocol, identification, fragment offset and length,
// and the first eight bytes of the transport header; the TTL, the checksum
// and the DSCP are left out, and so is the VLAN tag, which differs by tap.
// The signature picks a slot of a register holding the last signature seen
// there and when: the same signature again within the window (microseconds,
// set per capture port group) is a duplicate and is dropped, and counted
// per port group.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;

const PortId_t TOOLS_PORT = (PortId_t)32w0xf0;

typedef bit<14> DedupSlot_t;
typedef bit<4>  PortGroup_t;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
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

// The first eight bytes after the IPv4 header: ports and sequence number
// of TCP, the whole header of UDP, type, code and identifier of ICMP.
header l4_start_t {
    bit<64> bytes;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    ipv4_t     ipv4;
    l4_start_t l4;
}

struct metadata_t {
    PortGroup_t group;
    bit<32>     window;
}

parser DedupParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset) {
            (5, 0): parse_l4;
            default: accept;
        }
    }
    state parse_l4 {
        pkt.extract(hdr.l4);
        transition accept;
    }
}

control DedupControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) signatureHash;
    Register<bit<32>, DedupSlot_t>(16384) signatures;
    Register<bit<32>, DedupSlot_t>(16384) seenAt;
    Counter<bit<32>, PortGroup_t>(16, PNA_CounterType_t.PACKETS_AND_BYTES) duplicates;

    action in_group(PortGroup_t group, bit<32> window) {
        meta.group = group;
        meta.window = window;
    }
    table capture_ports {
        key = { istd.input_port : exact; }
        actions = { in_group; }
        default_action = in_group(0, 50);
        size = 64;
    }

    apply {
        send_to_port(TOOLS_PORT);
        if (!hdr.ipv4.isValid()) {
            return;
        }
        capture_ports.apply();
        bit<64> l4Bytes = hdr.l4.isValid() ? hdr.l4.bytes : 0;
        bit<32> signature = signatureHash.get_hash({ hdr.ipv4.srcAddr, hdr.ipv4.dstAddr,
                                                     hdr.ipv4.protocol,
                                                     hdr.ipv4.identification,
                                                     hdr.ipv4.fragOffset,
                                                     hdr.ipv4.totalLen, l4Bytes });
        DedupSlot_t slot = signature[13:0];
        bit<32> now = (bit<32>)(TimestampUint_t)istd.timestamp;
        bit<32> previous = signatures.read(slot);
        bit<32> when = seenAt.read(slot);
        if (previous == signature && now - when <= meta.window) {
            duplicates.count(meta.group);
            drop_packet();
        } else {
            signatures.write(slot, signature);
            seenAt.write(slot, now);
        }
    }
}

control DedupDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.l4);
    }
}

PNA_NIC(DedupParser(), DedupControl(), DedupDeparser()) main;
