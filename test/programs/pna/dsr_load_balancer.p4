// A layer-4 load balancer with direct server return, on the NIC of the
// balancing host. Clients send to a virtual address (VIP) and port; the
// NIC picks a backend from the service's pool by a hash of the client's
// address and port (an action selector, so that a flow stays on its
// backend while the pool does not change) and only rewrites the
// destination MAC address: the backends own the VIP on a loopback
// interface and answer the clients directly, so the replies never come
// back through here. The packet leaves on the port it came in on unless
// the backend sits behind another one. A direct counter counts each
// service's traffic; what is for no VIP goes to the host.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

const PortId_t HOST_PORT = (PortId_t)32w0xf0;

typedef bit<16> PoolId_t;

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

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ports_t    ports;
}

struct metadata_t {
    PoolId_t pool;
    bool     balanced;
}

parser DsrParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_ports;
            (0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

control DsrControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) serviceTraffic;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 4096, 16) backendSelector;

    action use_pool(PoolId_t pool) {
        serviceTraffic.count();
        meta.pool = pool;
        meta.balanced = true;
    }
    action not_a_service() {
        serviceTraffic.count();
        meta.balanced = false;
    }
    table services {
        key = {
            hdr.ipv4.dstAddr  : exact;
            hdr.ipv4.protocol : exact;
            hdr.ports.dstPort : exact;
        }
        actions = { use_pool; not_a_service; }
        const default_action = not_a_service();
        pna_direct_counter = serviceTraffic;
        size = 512;
    }

    action to_backend(bit<48> backendMac, PortId_t port) {
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = backendMac;
        send_to_port(port);
    }
    table backends {
        key = {
            meta.pool         : exact;
            hdr.ipv4.srcAddr  : selector;
            hdr.ports.srcPort : selector;
        }
        actions = { to_backend; }
        pna_implementation = backendSelector;
        size = 4096;
    }

    apply {
        send_to_port(HOST_PORT);
        if (!hdr.ports.isValid()) {
            return;
        }
        services.apply();
        if (meta.balanced) {
            if (hdr.ipv4.ttl <= 1) {
                drop_packet();
            } else {
                backends.apply();
            }
        }
    }
}

control DsrDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(DsrParser(), DsrControl(), DsrDeparser()) main;
