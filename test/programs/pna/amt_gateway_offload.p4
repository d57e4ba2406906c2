// An AMT gateway offload (RFC 7450) on the NIC of a host whose receivers
// sit behind a network without native multicast. The gateway daemon on the
// host does the handshake with the relays (discovery, request, membership
// update) in software; the NIC takes the data path: a Multicast Data
// message from a known relay loses its outer IPv4, UDP and AMT headers and
// the inner multicast datagram (IPv4 or IPv6, a header union) is handed,
// with the group's multicast MAC address, to the vport or the pool of
// worker vports that subscribed to the channel. Channels are matched on
// the group, the source (any for any-source groups) and optionally the
// destination port, and each is policed by a direct meter. Advertisements
// and membership queries go to the daemon, queries metered per relay; the
// AMT messages a relay never sends are discarded, as is anything from an
// unknown relay. The AMT messages share one union, told apart by their
// type, which the headers carry as an enum. The NIC forwards the inner
// datagram, so its TTL is decremented and its IPv4 checksum recomputed.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDP = 17;
const bit<16> AMT_PORT = 2268;

const PortId_t UPLINK_PORT   = (PortId_t) 32w0;
const PortId_t HOST_VPORT    = (PortId_t) 32w0x08;
const PortId_t DAEMON_VPORT  = (PortId_t) 32w0x09;
const PortId_t DISCARD_VPORT = (PortId_t) 32w0x0f;

typedef bit<4> RelayId_t;

enum bit<4> AmtType {
    RELAY_DISCOVERY = 1, RELAY_ADVERTISEMENT = 2, REQUEST = 3, MEMBERSHIP_QUERY = 4,
    MEMBERSHIP_UPDATE = 5, MULTICAST_DATA = 6, TEARDOWN = 7
}

error { BadInnerChecksum, InnerNotMulticast }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> diffserv; bit<16> totalLen; bit<16> identification;
    bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    bit<32> srcAddr; bit<32> dstAddr;
}
header ipv6_t {
    bit<4> version; bit<8> trafficClass; bit<20> flowLabel; bit<16> payloadLen;
    bit<8> nextHdr; bit<8> hopLimit; bit<128> srcAddr; bit<128> dstAddr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }

header amt_data_t  { bit<4> version; AmtType type; bit<8> reserved; }
header amt_adv_t   { bit<4> version; AmtType type; bit<24> reserved; bit<32> nonce; }
header amt_query_t {
    bit<4> version; AmtType type; bit<6> reserved; bit<1> limited; bit<1> gatewayAddr;
    bit<48> responseMac; bit<32> nonce;
}
header amt_other_t { bit<4> version; AmtType type; bit<8> reserved; }
header_union amt_msg_t { amt_data_t data; amt_adv_t adv; amt_query_t query; amt_other_t other; }

header_union inner_ip_t { ipv4_t v4; ipv6_t v6; }

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     outer;
    udp_t      udp;
    amt_msg_t  amt;
    inner_ip_t inner;
    udp_t      innerUdp;
}

struct metadata_t {
    RelayId_t relay;
    bit<128>  group;        // IPv4 addresses zero-extended
    bit<128>  source;
    bit<16>   dstPort;
    PNA_MeterColor_t colour;
}

// The Ethernet address of a multicast group: the low 23 bits of an IPv4
// group behind 01:00:5e, the low 32 bits of an IPv6 group behind 33:33.
bit<48> group_mac(in bool v4, in bit<128> group) {
    return v4 ? 25w0x0200bc ++ group[22:0] : 16w0x3333 ++ group[31:0];
}

parser AmtParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() innerck;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_outer;
            default: accept;
        }
    }
    state parse_outer {
        pkt.extract(hdr.outer);
        transition select(hdr.outer.ihl, hdr.outer.fragOffset, hdr.outer.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.srcPort) {
            AMT_PORT: parse_amt;
            default: accept;
        }
    }
    state parse_amt {
        // Version 0 in the high nibble, the type in the low one.
        transition select(pkt.lookahead<bit<8>>()) {
            0x06: parse_data;
            0x02: parse_adv;
            0x04: parse_query;
            0x00 &&& 0xf0: parse_other;
            default: accept;
        }
    }
    state parse_adv   { pkt.extract(hdr.amt.adv); transition accept; }
    state parse_query { pkt.extract(hdr.amt.query); transition accept; }
    state parse_other { pkt.extract(hdr.amt.other); transition accept; }
    state parse_data {
        pkt.extract(hdr.amt.data);
        transition select(pkt.lookahead<bit<4>>()) {
            4: parse_inner_v4;
            6: parse_inner_v6;
            default: accept;
        }
    }
    state parse_inner_v4 {
        pkt.extract(hdr.inner.v4);
        innerck.clear();
        innerck.add({ hdr.inner.v4.version, hdr.inner.v4.ihl, hdr.inner.v4.diffserv,
                      hdr.inner.v4.totalLen, hdr.inner.v4.identification,
                      hdr.inner.v4.flags, hdr.inner.v4.fragOffset, hdr.inner.v4.ttl,
                      hdr.inner.v4.protocol, hdr.inner.v4.srcAddr, hdr.inner.v4.dstAddr });
        verify(innerck.get() == hdr.inner.v4.hdrChecksum, error.BadInnerChecksum);
        verify(hdr.inner.v4.dstAddr[31:28] == 0xe, error.InnerNotMulticast);
        meta.group = (bit<128>) hdr.inner.v4.dstAddr;
        meta.source = (bit<128>) hdr.inner.v4.srcAddr;
        transition select(hdr.inner.v4.ihl, hdr.inner.v4.fragOffset, hdr.inner.v4.protocol) {
            (5, 0, PROTO_UDP): parse_inner_udp;
            default: accept;
        }
    }
    state parse_inner_v6 {
        pkt.extract(hdr.inner.v6);
        verify(hdr.inner.v6.dstAddr[127:120] == 0xff, error.InnerNotMulticast);
        meta.group = hdr.inner.v6.dstAddr;
        meta.source = hdr.inner.v6.srcAddr;
        transition select(hdr.inner.v6.nextHdr) {
            PROTO_UDP: parse_inner_udp;
            default: accept;
        }
    }
    state parse_inner_udp {
        pkt.extract(hdr.innerUdp);
        meta.dstPort = hdr.innerUdp.dstPort;
        transition accept;
    }
}

// Takes the tunnel off and addresses the frame to the group.
control Decapsulate(inout headers_t hdr, in metadata_t meta) {
    apply {
        hdr.outer.setInvalid();
        hdr.udp.setInvalid();
        hdr.amt.data.setInvalid();
        bool v4 = hdr.inner.v4.isValid();
        hdr.ethernet.dstAddr = group_mac(v4, meta.group);
        hdr.ethernet.etherType = v4 ? ETHERTYPE_IPV4 : ETHERTYPE_IPV6;
        if (v4) {
            hdr.inner.v4.ttl = hdr.inner.v4.ttl - 1;
        } else {
            hdr.inner.v6.hopLimit = hdr.inner.v6.hopLimit - 1;
        }
    }
}

control AmtControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Meter<RelayId_t>(16, PNA_MeterType_t.PACKETS) query_rate;
    DirectMeter(PNA_MeterType_t.BYTES) channel_rate;
    Register<bit<32>, RelayId_t>(16) data_packets;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) flow_hash;
    Decapsulate() decapsulate;

    action known_relay(RelayId_t id) { meta.relay = id; }
    action unknown_relay() { send_to_port(DISCARD_VPORT); }
    // The relays the daemon holds a tunnel to, by the relay's address and
    // the local port of the tunnel.
    table relays {
        key = {
            hdr.outer.srcAddr : exact @name("relay");
            hdr.udp.dstPort   : exact @name("tunnel_port");
        }
        actions = { known_relay; unknown_relay; }
        default_action = unknown_relay();
        size = 16;
    }

    action deliver(PortId_t vport) {
        meta.colour = channel_rate.execute();
        send_to_port(vport);
    }
    // A pool of workers takes a channel flow by flow.
    action deliver_spread(bit<32> first_vport, bit<32> workers) {
        meta.colour = channel_rate.execute();
        bit<32> vport = flow_hash.get_hash(first_vport,
                                           { meta.source, meta.group, hdr.innerUdp.srcPort },
                                           workers);
        send_to_port((PortId_t) vport);
    }
    action no_subscriber() { send_to_port(DISCARD_VPORT); }
    table channels {
        key = {
            meta.group   : exact @name("group");
            meta.source  : ternary @name("source");
            meta.dstPort : optional @name("port");
        }
        actions = { deliver; deliver_spread; no_subscriber; }
        default_action = no_subscriber();
        pna_direct_meter = channel_rate;
        size = 4096;
    }

    apply {
        if (istd.input_port != UPLINK_PORT) {
            send_to_port(UPLINK_PORT);
            return;
        }
        send_to_port(HOST_VPORT);
        if (!hdr.udp.isValid() || hdr.udp.srcPort != AMT_PORT) {
            return;
        }
        if (!relays.apply().hit) {
            return;
        }
        if (hdr.amt.adv.isValid()) {
            send_to_port(DAEMON_VPORT);
        } else if (hdr.amt.query.isValid()) {
            meta.colour = query_rate.execute(meta.relay);
            send_to_port(meta.colour == PNA_MeterColor_t.RED ? DISCARD_VPORT : DAEMON_VPORT);
        } else if (hdr.amt.data.isValid()) {
            bool usable = istd.parser_error == error.NoError
                && (hdr.inner.v4.isValid() ? hdr.inner.v4.ttl > 1 : hdr.inner.v6.hopLimit > 1);
            if (!usable) {
                send_to_port(DISCARD_VPORT);
                return;
            }
            data_packets.write(meta.relay, data_packets.read(meta.relay) + 1);
            channels.apply();
            if (meta.colour == PNA_MeterColor_t.RED) {
                send_to_port(DISCARD_VPORT);
                return;
            }
            decapsulate.apply(hdr, meta);
        } else {
            // Discovery, request, update and teardown go the other way.
            send_to_port(DISCARD_VPORT);
        }
    }
}

control AmtDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() innerck;
    apply {
        // Nothing but a delivered datagram changes the inner header, and
        // a datagram with a wrong checksum is never delivered.
        innerck.clear();
        innerck.add({ hdr.inner.v4.version, hdr.inner.v4.ihl, hdr.inner.v4.diffserv,
                      hdr.inner.v4.totalLen, hdr.inner.v4.identification,
                      hdr.inner.v4.flags, hdr.inner.v4.fragOffset, hdr.inner.v4.ttl,
                      hdr.inner.v4.protocol, hdr.inner.v4.srcAddr, hdr.inner.v4.dstAddr });
        hdr.inner.v4.hdrChecksum = innerck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.amt);
        pkt.emit(hdr.inner);
        pkt.emit(hdr.innerUdp);
    }
}

PNA_NIC(AmtParser(), AmtControl(), AmtDeparser()) main;
