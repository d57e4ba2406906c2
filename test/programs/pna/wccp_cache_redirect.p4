// The receive side of a WCCPv2 web-cache cluster, on the NIC of one cache
// server. The routers of the service groups redirect web traffic to it,
// either in GRE (protocol 0x883e, with a 4-byte redirect header naming the
// service and the bucket) or rewritten at layer 2; one sub-parser reads the
// client's IPv4 and TCP headers on both paths. Redirected traffic from a
// router the cluster knows (each entry counts its packets) is stripped of
// its GRE encapsulation and handed to a cache worker of its service
// group: an action selector picks the member by a hash of the client's
// address, so a client stays on one worker, and the members of a group are
// set by the control plane. The workers' answers go out to the network
// untouched, and the server's own traffic goes to its host vport; GRE from
// unknown routers, and redirected services the server does not run, are
// dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_GRE = 47;
const bit<8>  PROTO_TCP = 6;
const bit<16> GRE_WCCP = 0x883e;
const PortId_t UPLINK = (PortId_t) 32w0;
const PortId_t HOST_VPORT = (PortId_t) 32w0x100;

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

header gre_t {
    bit<16> flags_version;
    bit<16> protocol;
}

header wccp_redirect_t {
    bit<1> reserved;
    bit<1> dynamic;
    bit<1> alternate;
    bit<5> reserved2;
    bit<8> service;
    bit<8> alt_bucket;
    bit<8> primary_bucket;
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

struct client_headers_t {
    ipv4_t ipv4;
    tcp_t  tcp;
}

struct headers_t {
    ethernet_t       eth;
    ipv4_t           outer;
    gre_t            gre;
    wccp_redirect_t  wccp;
    client_headers_t client;
}

struct meta_t {
    bit<8> service;
    bool   known_router;
}

parser ClientParser(packet_in pkt, out client_headers_t client) {
    state start {
        pkt.extract(client.ipv4);
        transition select(client.ipv4.ihl, client.ipv4.protocol, client.ipv4.fragOffset) {
            (5, PROTO_TCP, 0): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(client.tcp);
        transition accept;
    }
}

parser CacheParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    ClientParser() client_parser;

    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: check_gre;
            default: accept;
        }
    }
    state check_gre {
        transition select(pkt.lookahead<ipv4_t>().protocol) {
            PROTO_GRE: parse_outer;
            default: parse_client;
        }
    }
    state parse_outer {
        pkt.extract(hdr.outer);
        transition select(hdr.outer.ihl) {
            5: parse_gre;
            default: accept;
        }
    }
    state parse_gre {
        pkt.extract(hdr.gre);
        transition select(hdr.gre.flags_version, hdr.gre.protocol) {
            (0, GRE_WCCP): parse_wccp;
            default: accept;
        }
    }
    state parse_wccp {
        pkt.extract(hdr.wccp);
        // Service 0, the well-known web cache, has the dynamic bit clear.
        meta.service = hdr.wccp.dynamic == 1 ? hdr.wccp.service : 8w0;
        transition parse_client;
    }
    state parse_client {
        client_parser.apply(pkt, hdr.client);
        transition accept;
    }
}

control CacheControl(inout headers_t hdr, inout meta_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) router_traffic;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 1024, 16) workers;
    // 0 to the workers, 1 from the workers.
    Counter<bit<32>, bit<1>>(2, PNA_CounterType_t.PACKETS_AND_BYTES) direction_traffic;

    action router() {
        router_traffic.count();
        meta.known_router = true;
    }

    action stranger() {
        router_traffic.count();
        meta.known_router = false;
    }

    table routers {
        key = { hdr.outer.srcAddr : lpm @name("router"); }
        actions = { router; stranger; }
        const default_action = stranger();
        pna_direct_counter = router_traffic;
        size = 64;
    }

    // The server's own addresses: plain traffic to them is not redirected.
    table local_addresses {
        key = { hdr.client.ipv4.dstAddr : exact @name("addr"); }
        actions = { NoAction; }
        const default_action = NoAction();
        size = 16;
    }

    action to_worker(PortId_t worker) {
        send_to_port(worker);
        hdr.outer.setInvalid();
        hdr.gre.setInvalid();
        hdr.wccp.setInvalid();
    }

    action not_served() {
        drop_packet();
    }

    table service_group {
        key = {
            meta.service              : exact @name("service");
            hdr.client.ipv4.srcAddr   : selector @name("client");
        }
        actions = { to_worker; not_served; }
        pna_implementation = workers;
        size = 256;
    }

    apply {
        bool from_net = istd.input_port == UPLINK;
        direction_traffic.count(SelectByDirection(from_net, 1w0, 1w1));
        if (!from_net) {
            send_to_port(UPLINK);
            return;
        }
        if (hdr.gre.isValid()) {
            routers.apply();
            if (!meta.known_router || !hdr.wccp.isValid()) {
                drop_packet();
                return;
            }
        }
        send_to_port(HOST_VPORT);
        if (!hdr.client.tcp.isValid()) {
            if (hdr.gre.isValid()) {
                drop_packet();
            }
            return;
        }
        if (!hdr.gre.isValid() && local_addresses.apply().hit) {
            return;
        }
        if (service_group.apply().miss && hdr.gre.isValid()) {
            drop_packet();
        }
    }
}

control CacheDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.outer);
        pkt.emit(hdr.gre);
        pkt.emit(hdr.wccp);
        pkt.emit(hdr.client);
    }
}

PNA_NIC(CacheParser(), CacheControl(), CacheDeparser()) main;
