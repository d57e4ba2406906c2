// A layer-4 load balancer on the NIC of a service host, with consistent
// hashing under bounded loads. Each virtual service has a hash ring that
// the controller lays out as ranges of a 16-bit hash of the connection's
// addresses and ports; the range a connection falls in names its backend
// and the backend that follows on the ring. A backend whose count of open
// connections has reached the service's bound (which the controller keeps
// at a small factor above the average load) passes its new connections
// on to the next one. Once chosen, a connection stays on its backend: its
// first packet adds it to the connection table from the table's default
// action, and the controller is told when an entry goes idle.
// Connections are counted open on their first packet and closed on a FIN
// or RST. Backends are members of an action profile shared by the
// services; the chosen one's addresses are written into the packet.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  TCP_FIN = 0x01;
const bit<8>  TCP_RST = 0x04;
const ExpireTimeProfileId_t CONN_IDLE = (ExpireTimeProfileId_t)8w2;

typedef bit<8> BackendId_t;
typedef bit<6> ServiceId_t;
const bit<32> BACKENDS = 256;
const bit<32> SERVICES = 64;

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

struct conn_data_t {
    BackendId_t backend;
}

struct metadata_t {
    ServiceId_t service;
    bit<16>     point;
    BackendId_t primary;
    BackendId_t successor;
    BackendId_t backend;
    bool        newConn;
    bit<32>     oldDst;
}

parser LbParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition accept;
    }
}

control LbControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) ringHash;
    ActionProfile(BACKENDS) backendMembers;
    @name("open_connections") Register<bit<32>, BackendId_t>(BACKENDS) openConns;
    @name("load_bound") Register<bit<32>, ServiceId_t>(SERVICES) loadBound;

    action service(ServiceId_t id) {
        meta.service = id;
    }
    @name("vips") table vips {
        key = {
            hdr.ipv4.dstAddr : exact @name("vip");
            hdr.tcp.dstPort  : exact @name("port");
        }
        actions = { service; NoAction; }
        default_action = NoAction;
        size = SERVICES;
    }

    action arc(BackendId_t primary, BackendId_t successor) {
        meta.primary = primary;
        meta.successor = successor;
    }
    action empty_ring() {
        drop_packet();
    }
    @name("ring") table ring {
        key = {
            meta.service : exact @name("service");
            meta.point   : range @name("point");
        }
        actions = { arc; empty_ring; }
        const default_action = empty_ring();
        size = 4096;
    }

    action pinned(BackendId_t backend) {
        meta.backend = backend;
        restart_expire_timer();
    }
    action learn() {
        meta.newConn = true;
        add_entry("pinned", (conn_data_t){ backend = meta.backend }, CONN_IDLE);
    }
    @name("connections") table connections {
        key = {
            hdr.ipv4.srcAddr : exact @name("src");
            hdr.ipv4.dstAddr : exact @name("dst");
            hdr.tcp.srcPort  : exact @name("sport");
            hdr.tcp.dstPort  : exact @name("dport");
        }
        actions = { pinned; @defaultonly learn; }
        const default_action = learn();
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = 65536;
    }

    action to_backend(bit<48> mac, bit<32> addr, PortId_t port) {
        hdr.ethernet.dstAddr = mac;
        hdr.ipv4.dstAddr = addr;
        send_to_port(port);
    }
    @name("backends") table backends {
        key = { meta.backend : exact @name("backend"); }
        actions = { to_backend; }
        pna_implementation = backendMembers;
        size = BACKENDS;
    }

    apply {
        // The deparser's checksum update swaps this for the address sent.
        meta.oldDst = hdr.ipv4.dstAddr;
        if (!hdr.tcp.isValid() || !vips.apply().hit) {
            exit;
        }
        meta.point = ringHash.get_hash({ hdr.ipv4.srcAddr, hdr.ipv4.dstAddr,
                                         hdr.tcp.srcPort, hdr.tcp.dstPort });
        if (!ring.apply().hit) {
            exit;
        }
        // The bound only decides for new connections; a known one keeps the
        // backend the connection table gives.
        bit<32> bound = loadBound.read(meta.service);
        bit<32> primaryLoad = openConns.read(meta.primary);
        meta.backend = meta.primary;
        if (primaryLoad >= bound) {
            meta.backend = meta.successor;
        }
        connections.apply();
        bit<32> load = openConns.read(meta.backend);
        if (meta.newConn) {
            openConns.write(meta.backend, load + 1);
        } else if ((hdr.tcp.flags & (TCP_FIN | TCP_RST)) != 0 && load != 0) {
            openConns.write(meta.backend, load - 1);
        }
        backends.apply();
    }
}

control LbDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipCk;
    InternetChecksum() tcpCk;
    apply {
        ipCk.clear();
        ipCk.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                   hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                   hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                   hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipCk.get();
        // The TCP checksum covers the destination address through the
        // pseudo header: swap the old address for the new one.
        tcpCk.set_state(~hdr.tcp.checksum);
        tcpCk.subtract({ meta.oldDst });
        tcpCk.add({ hdr.ipv4.dstAddr });
        hdr.tcp.checksum = tcpCk.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(LbParser(), LbControl(), LbDeparser()) main;
