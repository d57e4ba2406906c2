// Least-connections balancing by the power of two choices, on the NIC of
// a TCP load balancer in direct-server-return mode. For a new connection
// (a SYN to a service), two hashes of the client's address and port pick
// two backends of the service's pool; the one with fewer open connections
// takes it, and its count goes up. The connection is remembered in a flow
// slot (the backend and a tag, so that a colliding flow is not taken for
// it); later segments follow the slot, and a FIN or RST closes it and
// gives the backend its count back. A segment of no known connection goes
// to the host's own stack, which may hold the state the NIC has lost.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  TCP_FIN = 0x01;
const bit<8>  TCP_SYN = 0x02;
const bit<8>  TCP_RST = 0x04;
const bit<8>  TCP_ACK = 0x10;

const PortId_t HOST_PORT = (PortId_t)32w0xf0;

typedef bit<16> Backend_t;
typedef bit<12> FlowSlot_t;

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

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    tcp_t      tcp;
}

struct metadata_t {
    bool      service;
    Backend_t poolBase;
    Backend_t poolSize;
    Backend_t chosen;
    bool      known;
}

parser BalancerParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition accept;
    }
}

control BalancerControl(inout headers_t hdr, inout metadata_t meta,
                        in pna_main_input_metadata_t istd,
                        inout pna_main_output_metadata_t ostd) {
    Hash<Backend_t>(PNA_HashAlgorithm_t.CRC32) firstChoice;
    Hash<Backend_t>(PNA_HashAlgorithm_t.CRC32) secondChoice;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) flowHash;
    Register<bit<16>, Backend_t>(1024) openConnections;
    // Per flow slot: the flow's tag, and its backend plus one (0: free).
    Register<bit<32>, FlowSlot_t>(4096) flowTags;
    Register<bit<16>, FlowSlot_t>(4096) flowBackends;

    action pool(Backend_t base, Backend_t size) {
        meta.service = true;
        meta.poolBase = base;
        meta.poolSize = size;
    }
    action no_service() {
        meta.service = false;
    }
    table services {
        key = {
            hdr.ipv4.dstAddr : exact;
            hdr.tcp.dstPort  : exact;
        }
        actions = { pool; no_service; }
        const default_action = no_service();
        size = 256;
    }

    action to_backend(bit<48> backendMac, PortId_t port) {
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = backendMac;
        send_to_port(port);
    }
    action backend_gone() {
        send_to_port(HOST_PORT);
    }
    table backends {
        key = { meta.chosen : exact; }
        actions = { to_backend; backend_gone; }
        const default_action = backend_gone();
        size = 1024;
    }

    apply {
        send_to_port(HOST_PORT);
        if (!hdr.tcp.isValid()) {
            return;
        }
        services.apply();
        if (!meta.service) {
            return;
        }
        bit<32> tag = flowHash.get_hash({ hdr.ipv4.srcAddr, hdr.ipv4.dstAddr,
                                          hdr.tcp.srcPort, hdr.tcp.dstPort });
        FlowSlot_t slot = tag[11:0];
        bit<16> held = flowBackends.read(slot);
        meta.known = held != 0 && flowTags.read(slot) == tag;
        bit<8> handshake = hdr.tcp.flags & (TCP_SYN | TCP_ACK | TCP_FIN | TCP_RST);
        if (handshake == TCP_SYN && !meta.known) {
            Backend_t a = firstChoice.get_hash(meta.poolBase,
                                               { hdr.ipv4.srcAddr, hdr.tcp.srcPort },
                                               meta.poolSize);
            Backend_t b = secondChoice.get_hash(meta.poolBase,
                                                { hdr.tcp.srcPort, hdr.ipv4.srcAddr },
                                                meta.poolSize);
            bit<16> loadA = openConnections.read(a);
            bit<16> loadB = openConnections.read(b);
            if (loadB < loadA) {
                meta.chosen = b;
                openConnections.write(b, loadB + 1);
            } else {
                meta.chosen = a;
                openConnections.write(a, loadA + 1);
            }
            // A SYN may take over the slot of an older flow; that flow
            // then goes to the host.
            flowTags.write(slot, tag);
            flowBackends.write(slot, meta.chosen + 1);
            backends.apply();
        } else if (meta.known) {
            meta.chosen = held - 1;
            if ((hdr.tcp.flags & (TCP_FIN | TCP_RST)) != 0) {
                bit<16> load = openConnections.read(meta.chosen);
                if (load != 0) {
                    openConnections.write(meta.chosen, load - 1);
                }
                flowBackends.write(slot, 0);
            }
            backends.apply();
        }
    }
}

control BalancerDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                         in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(BalancerParser(), BalancerControl(), BalancerDeparser()) main;
