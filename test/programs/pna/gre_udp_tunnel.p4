// A GRE-in-UDP tunnel endpoint on the PNA NIC. IPv4 and IPv6 packets the
// host sends to a remote prefix with a tunnel leave encapsulated: outer
// Ethernet, IPv4, UDP to the GRE-in-UDP port and a GRE header (with the
// tunnel's key when it has one); the UDP source port carries the entropy of
// the inner flow, hashed into the dynamic port range, so that the network's
// ECMP spreads the tunnel's flows. Tunnel packets from the network to one
// of our endpoint addresses are checked (GRE version 0, no routing, the key
// the tunnel expects), decapsulated, and handed to the host's vport of the
// tunnel with a new Ethernet header. The inner packet is read by one IP
// sub-parser for both directions; its transport ports feed the hash.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_GRE_UDP = 4754;
const bit<16> ENTROPY_BASE = 49152;
const bit<16> ENTROPY_RANGE = 16384;
const bit<32> FIRST_VPORT = 0x100;

typedef bit<16> TunnelId_t;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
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

header ipv6_t {
    bit<4>   version;
    bit<6>   dscp;
    bit<2>   ecn;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header_union ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header gre_t {
    bit<1>  checksumPresent;
    bit<1>  routingPresent;
    bit<1>  keyPresent;
    bit<1>  seqPresent;
    bit<9>  reserved;
    bit<3>  version;
    bit<16> protocol;
}

header gre_key_t {
    bit<32> key;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     outer_ipv4;
    udp_t      outer_udp;
    gre_t      gre;
    gre_key_t  gre_key;
    ip_t       inner;
    ports_t    ports;
}

// The inner flow, whichever IP version carries it.
struct flow_t {
    bit<128> src;
    bit<128> dst;
    bit<8>   proto;
    bit<16>  srcPort;
    bit<16>  dstPort;
}

struct metadata_t {
    flow_t     flow;
    bit<16>    innerLen;   // bytes of the inner packet
    bit<6>     innerDscp;
    bool       fromNet;
    TunnelId_t tunnel;
    bit<32>    greKey;
}

parser InnerIp(packet_in pkt, out ip_t ip, out ports_t ports, inout flow_t flow,
               inout bit<16> len, inout bit<6> dscp, in bit<16> ethertype) {
    state start {
        transition select(ethertype) {
            ETHERTYPE_IPV4: parse_v4;
            ETHERTYPE_IPV6: parse_v6;
            default: accept;
        }
    }
    state parse_v4 {
        pkt.extract(ip.v4);
        flow = { (bit<128>)ip.v4.srcAddr, (bit<128>)ip.v4.dstAddr, ip.v4.protocol, 0, 0 };
        len = ip.v4.totalLen;
        dscp = ip.v4.dscp;
        transition select(ip.v4.fragOffset, ip.v4.protocol) {
            (0, PROTO_TCP): parse_ports;
            (0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_v6 {
        pkt.extract(ip.v6);
        flow = { ip.v6.srcAddr, ip.v6.dstAddr, ip.v6.nextHdr, 0, 0 };
        len = ip.v6.payloadLen + 40;
        dscp = ip.v6.dscp;
        transition select(ip.v6.nextHdr) {
            PROTO_TCP: parse_ports;
            PROTO_UDP: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        // The ports only: the rest of the transport header is payload here.
        pkt.extract(ports);
        flow.srcPort = ports.srcPort;
        flow.dstPort = ports.dstPort;
        transition accept;
    }
}

parser TunnelParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    InnerIp() inner_ip;

    state start {
        pkt.extract(hdr.ethernet);
        // The network ports are the NIC's first ones; vports come after.
        meta.fromNet = (bit<32>)istd.input_port < FIRST_VPORT;
        // A tunnel packet has an outer header without options (version and
        // length the first byte): the deparser rebuilds only such headers.
        transition select(meta.fromNet, hdr.ethernet.etherType, pkt.lookahead<bit<8>>()) {
            (true, ETHERTYPE_IPV4, 0x45): parse_outer;
            (false, _, _): parse_host;
            default: accept;
        }
    }
    state parse_host {
        inner_ip.apply(pkt, hdr.inner, hdr.ports, meta.flow, meta.innerLen, meta.innerDscp,
                       hdr.ethernet.etherType);
        transition accept;
    }
    state parse_outer {
        pkt.extract(hdr.outer_ipv4);
        transition select(hdr.outer_ipv4.fragOffset, hdr.outer_ipv4.protocol) {
            (0, PROTO_UDP): parse_outer_udp;
            default: accept;
        }
    }
    state parse_outer_udp {
        pkt.extract(hdr.outer_udp);
        transition select(hdr.outer_udp.dstPort) {
            PORT_GRE_UDP: parse_gre;
            default: accept;
        }
    }
    state parse_gre {
        pkt.extract(hdr.gre);
        transition select(hdr.gre.checksumPresent, hdr.gre.routingPresent,
                          hdr.gre.keyPresent, hdr.gre.seqPresent, hdr.gre.version) {
            (0, 0, 0, 0, 0): parse_tunnelled;
            (0, 0, 1, 0, 0): parse_gre_key;
            default: accept;
        }
    }
    state parse_gre_key {
        pkt.extract(hdr.gre_key);
        transition parse_tunnelled;
    }
    state parse_tunnelled {
        inner_ip.apply(pkt, hdr.inner, hdr.ports, meta.flow, meta.innerLen, meta.innerDscp,
                       hdr.gre.protocol);
        transition accept;
    }
}

control TunnelControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) entropy;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) tx_tunnel;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) rx_tunnel;

    action drop() {
        drop_packet();
    }
    action forward_plain(PortId_t port) {
        send_to_port(port);
    }

    // --- Host to network ------------------------------------------------
    action encap(TunnelId_t id, bit<32> localAddr, bit<32> remoteAddr, bit<1> withKey,
                 bit<32> key, bit<48> nextHop, bit<48> ourMac, PortId_t uplink) {
        meta.tunnel = id;
        bit<16> greBytes = withKey == 1 ? 16w8 : 16w4;
        meta.greKey = key;
        hdr.gre.setValid();
        hdr.gre = { 0, 0, withKey, 0, 0, 0, hdr.ethernet.etherType };
        hdr.outer_udp.setValid();
        hdr.outer_udp.srcPort = entropy.get_hash(ENTROPY_BASE,
            {meta.flow.src, meta.flow.dst, meta.flow.proto, meta.flow.srcPort,
             meta.flow.dstPort}, ENTROPY_RANGE);
        hdr.outer_udp.dstPort = PORT_GRE_UDP;
        hdr.outer_udp.length = 8 + greBytes + meta.innerLen;
        hdr.outer_udp.checksum = 0;
        hdr.outer_ipv4.setValid();
        hdr.outer_ipv4 = { 4, 5, meta.innerDscp, 0, 20 + hdr.outer_udp.length, 0, 0b010, 0,
                           64, PROTO_UDP, 0, localAddr, remoteAddr };
        hdr.ethernet = { nextHop, ourMac, ETHERTYPE_IPV4 };
        send_to_port(uplink);
    }
    table tunnels_v4 {
        key = { hdr.inner.v4.dstAddr : lpm @name("dst"); }
        actions = { encap; forward_plain; }
        default_action = forward_plain((PortId_t)0);
        pna_direct_counter = tx_tunnel;
        size = 8192;
    }
    table tunnels_v6 {
        key = { hdr.inner.v6.dstAddr : lpm @name("dst"); }
        actions = { encap; forward_plain; }
        default_action = forward_plain((PortId_t)0);
        size = 8192;
    }

    // --- Network to host -------------------------------------------------
    action decap(PortId_t vport, bit<48> hostMac, bit<48> ourMac) {
        hdr.ethernet = { hostMac, ourMac, hdr.gre.protocol };
        hdr.outer_ipv4.setInvalid();
        hdr.outer_udp.setInvalid();
        hdr.gre.setInvalid();
        hdr.gre_key.setInvalid();
        send_to_port(vport);
    }
    table endpoints {
        key = {
            hdr.outer_ipv4.dstAddr  : exact @name("local");
            hdr.outer_ipv4.srcAddr  : exact @name("remote");
            hdr.gre_key.isValid()   : exact @name("keyed");
            hdr.gre_key.key         : exact @name("key");
        }
        actions = { decap; @defaultonly drop; }
        const default_action = drop();
        pna_direct_counter = rx_tunnel;
        size = 4096;
    }

    apply {
        if (meta.fromNet) {
            if (hdr.gre.isValid() && hdr.inner.isValid()) {
                endpoints.apply();
            } else {
                // Not a tunnel packet: the host's stack sees it as it came.
                forward_plain((PortId_t)0x100);
            }
            return;
        }
        if (hdr.inner.v4.isValid()) {
            switch (tunnels_v4.apply().action_run) {
                encap: {
                    // The key word follows the GRE header when the flags
                    // announce it.
                    if (hdr.gre.keyPresent == 1) {
                        hdr.gre_key.setValid();
                        hdr.gre_key.key = meta.greKey;
                    }
                }
                forward_plain: { return; }
            }
        } else if (hdr.inner.v6.isValid()) {
            switch (tunnels_v6.apply().action_run) {
                forward_plain: { return; }
                default: {
                    if (hdr.gre.keyPresent == 1) {
                        hdr.gre_key.setValid();
                        hdr.gre_key.key = meta.greKey;
                    }
                }
            }
        } else {
            forward_plain((PortId_t)0);
            return;
        }
    }
}

control TunnelDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() outer_sum;
    apply {
        // The outer header is ours through and through; on the other paths
        // it is not emitted, and what is computed does not matter.
        outer_sum.clear();
        outer_sum.add({hdr.outer_ipv4.version, hdr.outer_ipv4.ihl, hdr.outer_ipv4.dscp,
                       hdr.outer_ipv4.ecn, hdr.outer_ipv4.totalLen,
                       hdr.outer_ipv4.identification, hdr.outer_ipv4.flags,
                       hdr.outer_ipv4.fragOffset, hdr.outer_ipv4.ttl,
                       hdr.outer_ipv4.protocol, hdr.outer_ipv4.srcAddr,
                       hdr.outer_ipv4.dstAddr});
        hdr.outer_ipv4.hdrChecksum = outer_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer_ipv4);
        pkt.emit(hdr.outer_udp);
        pkt.emit(hdr.gre);
        pkt.emit(hdr.gre_key);
        pkt.emit(hdr.inner);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(TunnelParser(), TunnelControl(), TunnelDeparser()) main;
