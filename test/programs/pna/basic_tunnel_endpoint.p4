// The endpoint of the simple tunnel of the classic tutorial exercise, on a
// NIC. A tunnelled frame has EtherType 0x1212 and a small header naming
// the destination (a 16-bit tunnel id) and the protocol it carries. Frames
// from the host towards a remote tunnel destination get the header pushed
// (a table keyed on the IPv4 destination gives the id); tunnelled frames
// from the network are forwarded on their id alone, without looking at
// the IPv4 header, and the header is taken off when the id is ours. Plain
// IPv4 from the network is routed by longest prefix, as in the exercise.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_TUNNEL = 0x1212;

const PortId_t HOST_PORT = (PortId_t)32w0xf0;

typedef bit<16> TunnelId_t;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header my_tunnel_t {
    bit<16>    protoId;
    TunnelId_t dstId;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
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

struct headers_t {
    ethernet_t  ethernet;
    my_tunnel_t tunnel;
    ipv4_t      ipv4;
}

struct metadata_t {
}

parser TunnelParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_TUNNEL: parse_tunnel;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_tunnel {
        pkt.extract(hdr.tunnel);
        transition select(hdr.tunnel.protoId) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
}

control TunnelControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) tunnelTraffic;

    action ipv4_forward(bit<48> dstAddr, PortId_t port) {
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = dstAddr;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        send_to_port(port);
    }
    action drop() {
        drop_packet();
    }
    table ipv4_lpm {
        key = { hdr.ipv4.dstAddr : lpm; }
        actions = { ipv4_forward; drop; }
        default_action = drop();
        size = 1024;
    }

    action tunnel_forward(PortId_t port) {
        tunnelTraffic.count();
        send_to_port(port);
    }
    // Our own id: the frame is for the host, without its tunnel header.
    action tunnel_deliver() {
        tunnelTraffic.count();
        hdr.ethernet.etherType = hdr.tunnel.protoId;
        hdr.tunnel.setInvalid();
        send_to_port(HOST_PORT);
    }
    action tunnel_drop() {
        tunnelTraffic.count();
        drop_packet();
    }
    table tunnel_exact {
        key = { hdr.tunnel.dstId : exact; }
        actions = { tunnel_forward; tunnel_deliver; tunnel_drop; }
        default_action = tunnel_drop();
        pna_direct_counter = tunnelTraffic;
        size = 1024;
    }

    action encapsulate(TunnelId_t dstId, PortId_t port) {
        hdr.tunnel.setValid();
        hdr.tunnel.protoId = hdr.ethernet.etherType;
        hdr.tunnel.dstId = dstId;
        hdr.ethernet.etherType = ETHERTYPE_TUNNEL;
        send_to_port(port);
    }
    action send_plain() {
    }
    table tunnel_ingress {
        key = { hdr.ipv4.dstAddr : lpm; }
        actions = { encapsulate; send_plain; }
        default_action = send_plain();
        size = 1024;
    }

    apply {
        if (istd.input_port == HOST_PORT && hdr.ipv4.isValid() && !hdr.tunnel.isValid()) {
            switch (tunnel_ingress.apply().action_run) {
                encapsulate: { return; }
                default: { }
            }
        }
        if (hdr.tunnel.isValid()) {
            tunnel_exact.apply();
        } else if (hdr.ipv4.isValid()) {
            ipv4_lpm.apply();
        } else {
            drop_packet();
        }
    }
}

control TunnelDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4Sum;
    apply {
        // Routing took one off the TTL.
        hdr.ipv4.hdrChecksum = 0;
        ipv4Sum.clear();
        ipv4Sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                      hdr.ipv4.totalLen, hdr.ipv4.identification,
                      hdr.ipv4.flags, hdr.ipv4.fragOffset,
                      hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                      hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipv4Sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.tunnel);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(TunnelParser(), TunnelControl(), TunnelDeparser()) main;
