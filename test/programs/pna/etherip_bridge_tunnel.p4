// The NIC of a site bridge that joins remote Ethernet segments over
// EtherIP (RFC 3378, IP protocol 97). Tunnelled frames arrive from the
// network: the outer addresses name the tunnel (a table the controller
// fills with its peers), the EtherIP header must say version 3 with the
// reserved bits clear, and the inner frame's VLAN, if any, must be one the
// tunnel carries. Good frames lose their outer headers and go to the host
// port of the bridge instance serving the tunnel, counted per tunnel;
// malformed ones and ones from unknown peers are dropped. Frames of the
// local segment that are not EtherIP pass untouched to the default host
// port the controller sets.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_ETHERIP = 97;
const bit<4>  ETHERIP_VERSION = 3;

typedef bit<10> TunnelId_t;

error { BadEtherIpHeader }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }

header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  diffserv;  bit<16> totalLen;
    bit<16> identification;     bit<3>  flags;     bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}

header etherip_t { bit<4> version; bit<12> reserved; }

struct headers_t {
    ethernet_t outer_ethernet;
    ipv4_t     outer_ipv4;
    etherip_t  etherip;
    ethernet_t ethernet;
    vlan_t     vlan;
}

struct metadata_t {
    TunnelId_t tunnel;
    PortId_t   bridge;
    bool       known;
}

parser TunnelParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ck;

    state start {
        pkt.extract(hdr.outer_ethernet);
        transition select(hdr.outer_ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.outer_ipv4);
        ck.clear();
        ck.add({ hdr.outer_ipv4.version, hdr.outer_ipv4.ihl, hdr.outer_ipv4.diffserv,
                 hdr.outer_ipv4.totalLen, hdr.outer_ipv4.identification,
                 hdr.outer_ipv4.flags, hdr.outer_ipv4.fragOffset,
                 hdr.outer_ipv4.ttl, hdr.outer_ipv4.protocol, hdr.outer_ipv4.hdrChecksum,
                 hdr.outer_ipv4.srcAddr, hdr.outer_ipv4.dstAddr });
        verify(ck.get() == 0, error.ParserInvalidArgument);
        transition select(hdr.outer_ipv4.ihl, hdr.outer_ipv4.flags & 3w1,
                          hdr.outer_ipv4.fragOffset, hdr.outer_ipv4.protocol) {
            (5, 0, 0, PROTO_ETHERIP): parse_etherip;
            default: accept;
        }
    }
    state parse_etherip {
        pkt.extract(hdr.etherip);
        verify(hdr.etherip.version == ETHERIP_VERSION && hdr.etherip.reserved == 0,
               error.BadEtherIpHeader);
        transition parse_inner;
    }
    state parse_inner {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition accept;
    }
}

control Decapsulate(inout headers_t hdr) {
    apply {
        hdr.outer_ethernet.setInvalid();
        hdr.outer_ipv4.setInvalid();
        hdr.etherip.setInvalid();
    }
}

control TunnelControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, TunnelId_t>(1024, PNA_CounterType_t.PACKETS_AND_BYTES) tunnel_frames;
    Decapsulate() decap;

    action tunnel(TunnelId_t id, PortId_t bridge) {
        meta.known = true;
        meta.tunnel = id;
        meta.bridge = bridge;
    }
    action no_tunnel() { meta.known = false; }
    table peers {
        key = {
            hdr.outer_ipv4.srcAddr : exact @name("peer");
            hdr.outer_ipv4.dstAddr : exact @name("local");
        }
        actions = { tunnel; @defaultonly no_tunnel; }
        const default_action = no_tunnel();
        size = 1024;
    }

    action carried() {}
    action not_carried() { meta.known = false; }
    table tunnel_vlans {
        key = {
            meta.tunnel  : exact @name("tunnel");
            hdr.vlan.vid : range @name("vid");
        }
        actions = { carried; @defaultonly not_carried; }
        const default_action = not_carried();
        size = 4096;
    }

    action local_frame(PortId_t port) { send_to_port(port); }
    table local_traffic {
        key = {}
        actions = { local_frame; }
        default_action = local_frame((PortId_t) 32w0);
    }

    apply {
        if (istd.parser_error != error.NoError) {
            drop_packet();
            return;
        }
        if (!hdr.etherip.isValid()) {
            local_traffic.apply();
            return;
        }
        peers.apply();
        if (meta.known && hdr.vlan.isValid()) {
            tunnel_vlans.apply();
        }
        if (!meta.known) {
            drop_packet();
            return;
        }
        tunnel_frames.count(meta.tunnel);
        decap.apply(hdr);
        send_to_port(meta.bridge);
    }
}

control TunnelDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.outer_ethernet);
        pkt.emit(hdr.outer_ipv4);
        pkt.emit(hdr.etherip);
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
    }
}

PNA_NIC(TunnelParser(), TunnelControl(), TunnelDeparser()) main;
