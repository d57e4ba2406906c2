// A NIC that terminates a UDP tunnel towards its host. The parser checks
// the outer IPv4 header checksum and follows the UDP destination port;
// frames from the network whose tunnel id the table knows lose their outer
// headers and go to the host port of the tunnel, the others are sent to an
// exception vport. The verdict actions stop the control through one shared
// helper, and the tunnel's port is picked by the direction of the frame.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> TUNNEL_PORT = 4790;
const PortId_t EXCEPTION_VPORT = (PortId_t) 32w0xfff1;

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

header tunnel_t {
    bit<8>  flags;
    bit<24> tunnelId;
    bit<32> reserved;
}

struct headers_t {
    ethernet_t outer_eth;
    ipv4_t     outer_ipv4;
    udp_t      outer_udp;
    tunnel_t   tunnel;
    ethernet_t inner_eth;
}

struct meta_t {
    bool     from_net;
    bit<24>  tunnel_id;
    bit<8>   verdict;
}

parser TunnelParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ipv4_sum;

    state start {
        // The network ports are the first sixteen; the host vports follow.
        meta.from_net = (bit<32>) istd.input_port < 16;
        pkt.extract(hdr.outer_eth);
        transition select(hdr.outer_eth.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }

    state parse_ipv4 {
        pkt.extract(hdr.outer_ipv4);
        ipv4_sum.clear();
        ipv4_sum.add({ hdr.outer_ipv4.version, hdr.outer_ipv4.ihl, hdr.outer_ipv4.tos,
                       hdr.outer_ipv4.totalLen, hdr.outer_ipv4.identification,
                       hdr.outer_ipv4.flags, hdr.outer_ipv4.fragOffset,
                       hdr.outer_ipv4.ttl, hdr.outer_ipv4.protocol,
                       hdr.outer_ipv4.srcAddr, hdr.outer_ipv4.dstAddr });
        verify(ipv4_sum.get() == hdr.outer_ipv4.hdrChecksum, error.ParserInvalidArgument);
        transition select(hdr.outer_ipv4.ihl, hdr.outer_ipv4.protocol) {
            (5, PROTO_UDP): parse_udp;
            default: accept;
        }
    }

    state parse_udp {
        pkt.extract(hdr.outer_udp);
        transition select(hdr.outer_udp.dstPort) {
            TUNNEL_PORT: parse_tunnel;
            default: accept;
        }
    }

    state parse_tunnel {
        pkt.extract(hdr.tunnel);
        meta.tunnel_id = hdr.tunnel.tunnelId;
        pkt.extract(hdr.inner_eth);
        transition accept;
    }
}

control TunnelControl(inout headers_t hdr, inout meta_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    action finish(bit<8> verdict) {
        meta.verdict = verdict;
        exit;
    }

    action decap(PortId_t host_port, PortId_t net_port) {
        hdr.outer_eth.setInvalid();
        hdr.outer_ipv4.setInvalid();
        hdr.outer_udp.setInvalid();
        hdr.tunnel.setInvalid();
        send_to_port(SelectByDirection(meta.from_net, host_port, net_port));
        finish(1);
    }

    action to_exception() {
        send_to_port(EXCEPTION_VPORT);
        finish(2);
    }

    table tunnels {
        key = { meta.tunnel_id : exact; }
        actions = { decap; to_exception; }
        const default_action = to_exception();
        size = 4096;
    }

    apply {
        if (!hdr.tunnel.isValid()) {
            send_to_port(EXCEPTION_VPORT);
            exit;
        }
        tunnels.apply();
    }
}

control TunnelDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.outer_eth);
        pkt.emit(hdr.outer_ipv4);
        pkt.emit(hdr.outer_udp);
        pkt.emit(hdr.tunnel);
        pkt.emit(hdr.inner_eth);
    }
}

PNA_NIC(TunnelParser(), TunnelControl(), TunnelDeparser()) main;
