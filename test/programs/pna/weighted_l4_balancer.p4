// A layer-4 load balancer on the PNA NIC. Traffic to a virtual service
// (address, protocol, port) goes to one of the service's backends, picked
// by an action selector over the flow's addresses and ports; the controller
// weights a backend by how many members of the group point at it. The
// destination address and port are rewritten, and the checksums updated
// incrementally in the deparser. Replies of a backend go back through a
// table whose members, one per service, an action profile shares; their
// source is restored. Selected backends are counted directly; a register
// keeps the last backend each flow bucket took, for the controller to check
// how stable the selection is.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    tcp_t      tcp;
    udp_t      udp;
}

// What the rewrite changed, for the checksum updates: the address and port
// before and after, and the TTL word of the IPv4 header.
struct rewrite_t {
    bit<32> oldAddr;
    bit<16> oldPort;
    bit<32> newAddr;
    bit<16> newPort;
    bit<8>  oldTtl;
}

struct metadata_t {
    rewrite_t rw;
    bit<16>   srcPort;
    bit<16>   dstPort;
    bit<12>   bucket;
    bit<16>   backendId;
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
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        meta.srcPort = hdr.tcp.srcPort;
        meta.dstPort = hdr.tcp.dstPort;
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.srcPort = hdr.udp.srcPort;
        meta.dstPort = hdr.udp.dstPort;
        transition accept;
    }
}

control LbControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 4096, 12) backend_groups;
    ActionProfile(1024) service_members;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) backend_hits;
    Register<bit<16>, bit<12>>(4096) bucket_backend;
    Hash<bit<12>>(PNA_HashAlgorithm_t.CRC16) bucket_hash;

    action set_ports(bit<16> dstPort) {
        hdr.tcp.dstPort = hdr.tcp.isValid() ? dstPort : hdr.tcp.dstPort;
        hdr.udp.dstPort = hdr.udp.isValid() ? dstPort : hdr.udp.dstPort;
    }

    // --- Towards a backend ---------------------------------------------
    action to_backend(bit<16> id, bit<32> addr, bit<16> port, bit<48> dmac, PortId_t egress) {
        meta.backendId = id;
        meta.rw.oldAddr = hdr.ipv4.dstAddr;
        meta.rw.oldPort = meta.dstPort;
        meta.rw.newAddr = addr;
        meta.rw.newPort = port;
        hdr.ipv4.dstAddr = addr;
        set_ports(port);
        hdr.ethernet.dstAddr = dmac;
        send_to_port(egress);
    }
    action service_down() {
        drop_packet();
    }
    table services {
        key = {
            hdr.ipv4.dstAddr  : exact @name("vip");
            hdr.ipv4.protocol : exact @name("proto");
            meta.dstPort      : exact @name("port");
            hdr.ipv4.srcAddr  : selector;
            meta.srcPort      : selector;
        }
        actions = { to_backend; service_down; }
        pna_implementation = backend_groups;
        pna_direct_counter = backend_hits;
        size = 1024;
    }

    // --- Back from a backend -------------------------------------------
    action from_backend(bit<32> vip, bit<16> port) {
        meta.rw.oldAddr = hdr.ipv4.srcAddr;
        meta.rw.oldPort = meta.srcPort;
        meta.rw.newAddr = vip;
        meta.rw.newPort = port;
        hdr.ipv4.srcAddr = vip;
        hdr.tcp.srcPort = hdr.tcp.isValid() ? port : hdr.tcp.srcPort;
        hdr.udp.srcPort = hdr.udp.isValid() ? port : hdr.udp.srcPort;
    }
    table replies {
        key = {
            hdr.ipv4.srcAddr  : exact @name("backend");
            hdr.ipv4.protocol : exact @name("proto");
            meta.srcPort      : exact @name("port");
        }
        actions = { from_backend; NoAction; }
        pna_implementation = service_members;
        size = 4096;
    }

    // --- Ordinary routing ------------------------------------------------
    action route(bit<48> dmac, PortId_t egress) {
        hdr.ethernet.dstAddr = dmac;
        send_to_port(egress);
    }
    action unroutable() {
        drop_packet();
    }
    table routes {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { route; unroutable; }
        const default_action = unroutable();
        size = 2048;
    }

    apply {
        if (!hdr.ipv4.isValid() || hdr.ipv4.ttl <= 1) {
            drop_packet();
            return;
        }
        // Nothing rewritten unless a table says so: the updates then add
        // and take away the same words.
        meta.rw = { hdr.ipv4.dstAddr, meta.dstPort, hdr.ipv4.dstAddr, meta.dstPort,
                    hdr.ipv4.ttl };
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;

        if (hdr.tcp.isValid() || hdr.udp.isValid()) {
            if (services.apply().hit) {
                meta.bucket = bucket_hash.get_hash({hdr.ipv4.srcAddr, meta.srcPort});
                bit<16> previous = bucket_backend.read(meta.bucket);
                if (previous != meta.backendId) {
                    bucket_backend.write(meta.bucket, meta.backendId);
                }
                return;
            }
            replies.apply();
        }
        routes.apply();
    }
}

control LbDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;
    InternetChecksum() tcp_sum;
    InternetChecksum() udp_sum;
    apply {
        // The IPv4 header: one address, and the TTL (with the protocol, the
        // 16-bit word it is in).
        ip_sum.set_state(~hdr.ipv4.hdrChecksum);
        ip_sum.subtract({meta.rw.oldAddr, meta.rw.oldTtl, hdr.ipv4.protocol});
        ip_sum.add({meta.rw.newAddr, hdr.ipv4.ttl, hdr.ipv4.protocol});
        hdr.ipv4.hdrChecksum = ip_sum.get();

        // The transport checksums cover the address (pseudo-header) and
        // the port.
        tcp_sum.set_state(~hdr.tcp.checksum);
        tcp_sum.subtract({meta.rw.oldAddr, meta.rw.oldPort});
        tcp_sum.add({meta.rw.newAddr, meta.rw.newPort});
        hdr.tcp.checksum = tcp_sum.get();

        // A UDP checksum of zero means none was computed; the NIC's
        // deparser cannot test it, so a sender without UDP checksums gets
        // one that is as wrong as the zero was.
        udp_sum.set_state(~hdr.udp.checksum);
        udp_sum.subtract({meta.rw.oldAddr, meta.rw.oldPort});
        udp_sum.add({meta.rw.newAddr, meta.rw.newPort});
        hdr.udp.checksum = udp_sum.get();

        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(LbParser(), LbControl(), LbDeparser()) main;
