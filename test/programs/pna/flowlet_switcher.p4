// Flowlet switching over four uplinks. A flow's packets keep their path
// while they follow each other closely; after a gap longer than the flow's
// class allows, the next packet starts a new flowlet and may move to another
// path. The gap allowed, the queue and the path are picked by conditional
// expressions one after the other, the way a rate table reads; a new
// flowlet's path mixes a random draw into the flow hash, in one expression.
// Registers keep each flow slot's last arrival and path.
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

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    ports_t    ports;
}

struct meta_t {
    bit<32> flowHash;
    bit<10> slot;
    bit<32> gap;
    bit<2>  path;
    bit<3>  queue;
}

parser FlowletParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                     in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.protocol) {
            PROTO_TCP: parse_ports;
            PROTO_UDP: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

control FlowletControl(inout headers_t hdr, inout meta_t meta,
                       in pna_main_input_metadata_t istd,
                       inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) flowHasher;
    Register<bit<32>, bit<10>>(1024) lastSeen;
    Register<bit<2>, bit<10>>(1024) lastPath;
    Random<bit<32>>(0, 0xffffffff) draw;

    action send(PortId_t port) { send_to_port(port); }
    action drop() { drop_packet(); }
    table uplink {
        key = { meta.path : exact @name("path"); }
        actions = { send; drop; }
        default_action = drop();
        size = 4;
    }

    apply {
        if (!hdr.ipv4.isValid() || !hdr.ports.isValid()) {
            drop_packet();
            return;
        }
        meta.flowHash = flowHasher.get_hash({ hdr.ipv4.srcAddr, hdr.ipv4.dstAddr,
                                              hdr.ipv4.protocol, hdr.ports.srcPort,
                                              hdr.ports.dstPort });
        meta.slot = meta.flowHash[9:0];

        // The gap a flowlet may have, by class: voice and control traffic
        // keep their path longest.
        bit<6> d = hdr.ipv4.dscp;
        meta.gap = d == 46 ? 32w50000 : 32w20000;
        meta.gap = d == 48 || d == 56 ? 32w80000 : meta.gap;
        meta.gap = d[5:3] == 1 ? 32w5000 : meta.gap;
        meta.gap = hdr.ipv4.protocol == PROTO_UDP ? meta.gap >> 1 : meta.gap;
        meta.queue = d == 46 ? 3w7 : (d[5:3] == 4 ? 3w5 : (d[5:3] == 2 ? 3w3 : 3w0));
        meta.queue = hdr.ipv4.ecn == 3 && meta.queue > 1 ? meta.queue - 1 : meta.queue;

        bit<32> now = (bit<32>)(TimestampUint_t)istd.timestamp;
        bit<32> seen = lastSeen.read(meta.slot);
        bit<2> kept = lastPath.read(meta.slot);
        bool fresh = now - seen > meta.gap;
        meta.path = fresh ? (bit<2>)((draw.read() ^ meta.flowHash ^ (meta.flowHash >> 16) ^
                                      (bit<32>)hdr.ports.srcPort) & 3)
                          : kept;
        lastSeen.write(meta.slot, now);
        lastPath.write(meta.slot, meta.path);
        uplink.apply();
    }
}

control FlowletDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                        in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(FlowletParser(), FlowletControl(), FlowletDeparser()) main;
