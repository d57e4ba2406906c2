// The service proxy of a Kubernetes node, offloaded to its PNA NIC. A
// packet from a pod to a ClusterIP service (address, port and protocol) is
// sent to one of the service's endpoints, picked by an action selector over
// the connection's addresses and ports, or for a service with client-IP
// affinity over the client address alone, so that its clients stick to
// one endpoint. The destination is rewritten to the endpoint; the reply
// from the endpoint gets the service's address back as its source. The
// transport checksum is adjusted for the changed address and port, and the
// IPv4 header checksum computed again in the deparser. A service without
// endpoints sends its packets to the control plane, which answers a SYN
// with a reset.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

const PortId_t UPLINK_PORT = (PortId_t) 0;
const PortId_t CPU_PORT    = (PortId_t) 0xfffffffd;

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
    bit<3>  flags;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

// The ports and checksum of TCP and UDP, which is all the proxy touches.
header l4_ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

header tcp_rest_t {
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

header udp_rest_t {
    bit<16> length;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    l4_ports_t ports;
    tcp_rest_t tcp;
    udp_rest_t udp;
}

struct nat_t {
    bool    active;
    bit<32> old_addr;
    bit<32> new_addr;
    bit<16> old_port;
    bit<16> new_port;
}

struct metadata_t {
    bit<16> service;
    nat_t   nat;
}

parser ProxyParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_tcp;
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.ports);
        pkt.extract(hdr.tcp);
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.ports);
        pkt.extract(hdr.udp);
        transition accept;
    }
}

// One's-complement checksum update for an address and a port that changed.
bit<16> csum_replace(in bit<16> csum, in bit<32> old_addr, in bit<32> new_addr,
                     in bit<16> old_port, in bit<16> new_port) {
    bit<32> sum = (bit<32>) ~csum
        + (bit<32>) ~old_addr[31:16] + (bit<32>) ~old_addr[15:0] + (bit<32>) ~old_port
        + (bit<32>) new_addr[31:16] + (bit<32>) new_addr[15:0] + (bit<32>) new_port;
    bit<32> once = (bit<32>) sum[15:0] + (bit<32>) sum[31:16];
    return ~(once[15:0] + once[31:16]);
}

control L4Checksum(inout headers_t hdr, in nat_t nat) {
    apply {
        if (hdr.tcp.isValid()) {
            hdr.tcp.checksum = csum_replace(hdr.tcp.checksum, nat.old_addr, nat.new_addr,
                                            nat.old_port, nat.new_port);
        } else if (hdr.udp.isValid() && hdr.udp.checksum != 0) {
            bit<16> c = csum_replace(hdr.udp.checksum, nat.old_addr, nat.new_addr,
                                     nat.old_port, nat.new_port);
            hdr.udp.checksum = c == 0 ? 16w0xffff : c;
        }
    }
}

control ProxyControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 4096, 16) by_connection;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 4096, 16) by_client;
    L4Checksum() l4_checksum;

    action to_service(bit<16> service) {
        meta.service = service;
    }
    action to_sticky_service(bit<16> service) {
        meta.service = service;
    }
    action no_endpoints() {
        send_to_port(CPU_PORT);
    }

    table services {
        key = {
            hdr.ipv4.dstAddr   : exact @name("cluster_ip");
            hdr.ports.dstPort  : exact @name("port");
            hdr.ipv4.protocol  : exact @name("protocol");
        }
        actions = { to_service; to_sticky_service; no_endpoints; NoAction; }
        default_action = NoAction();
        size = 8192;
    }

    action dnat(bit<32> addr, bit<16> port) {
        meta.nat.active = true;
        meta.nat.old_addr = hdr.ipv4.dstAddr;
        meta.nat.new_addr = addr;
        meta.nat.old_port = hdr.ports.dstPort;
        meta.nat.new_port = port;
        hdr.ipv4.dstAddr = addr;
        hdr.ports.dstPort = port;
    }

    table endpoints {
        key = {
            meta.service      : exact;
            hdr.ipv4.srcAddr  : selector;
            hdr.ipv4.dstAddr  : selector;
            hdr.ports.srcPort : selector;
            hdr.ports.dstPort : selector;
        }
        actions = { dnat; }
        pna_implementation = by_connection;
        size = 32768;
    }

    table sticky_endpoints {
        key = {
            meta.service     : exact;
            hdr.ipv4.srcAddr : selector;
        }
        actions = { dnat; }
        pna_implementation = by_client;
        size = 32768;
    }

    action snat(bit<32> addr, bit<16> port) {
        meta.nat.active = true;
        meta.nat.old_addr = hdr.ipv4.srcAddr;
        meta.nat.new_addr = addr;
        meta.nat.old_port = hdr.ports.srcPort;
        meta.nat.new_port = port;
        hdr.ipv4.srcAddr = addr;
        hdr.ports.srcPort = port;
    }

    // Replies: an endpoint's address, port and protocol with the service
    // it serves, for the reply's source.
    table replies {
        key = {
            hdr.ipv4.srcAddr  : exact @name("endpoint_ip");
            hdr.ports.srcPort : exact @name("endpoint_port");
            hdr.ipv4.protocol : exact @name("protocol");
            hdr.ipv4.dstAddr  : ternary @name("client");
        }
        actions = { snat; NoAction; }
        default_action = NoAction();
        size = 32768;
    }

    // Pods by address, on the host's vports.
    action to_pod(PortId_t vport, bit<48> mac) {
        send_to_port(vport);
        hdr.ethernet.dstAddr = mac;
    }
    table pods {
        key = {
            hdr.ipv4.dstAddr : exact;
        }
        actions = { to_pod; NoAction; }
        default_action = NoAction();
        size = 1024;
    }

    apply {
        send_to_port(UPLINK_PORT);
        if (!hdr.ports.isValid()) {
            pods.apply();
            return;
        }
        switch (services.apply().action_run) {
            to_service: {
                endpoints.apply();
            }
            to_sticky_service: {
                sticky_endpoints.apply();
            }
            no_endpoints: {
                return;
            }
            NoAction: {
                replies.apply();
            }
        }
        if (meta.nat.active) {
            l4_checksum.apply(hdr, meta.nat);
        }
        pods.apply();
    }
}

control ProxyDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipck;
    apply {
        ipck.clear();
        ipck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.totalLen,
                  hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                  hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ipck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(ProxyParser(), ProxyControl(), ProxyDeparser()) main;
