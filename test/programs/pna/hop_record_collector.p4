// A collector of path probes on the NIC. A probe is a UDP packet to one of
// the probe ports that carries a small header and up to six hop records,
// the last one marked. The parser counts the records as it reads them; the
// control keeps, per reporting node, the largest queue depth seen and the
// time of the last probe, counts probes by path length, and sends the
// probe to the collector port picked by a hash of the path.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;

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

header probe_t {
    bit<4>  version;
    bit<4>  kind;
    bit<8>  flags;
    bit<16> sequence;
}

header hop_t {
    bit<1>  last;
    bit<7>  reserved;
    bit<12> node;
    bit<12> queue;
    bit<32> latency;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    probe_t    probe;
    hop_t[6]   hops;
}

struct metadata_t {
    bit<8>  hopCount;
    bit<32> lastIndex;
    bit<12> firstNode;
    bit<12> lastNode;
    bit<16> pathHash;
}

parser ProbeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        // Only unfragmented UDP carries probes.
        transition select(hdr.ipv4.protocol, hdr.ipv4.fragOffset, hdr.ipv4.ihl) {
            (PROTO_UDP, 0, 5): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort, pkt.lookahead<bit<4>>()) {
            (16w5100 .. 16w5103, 4w1): parse_probe;
            (16w0x7f00 &&& 16w0xfff0, 4w1 &&& 4w0xe): parse_probe;
            default: accept;
        }
    }
    state parse_probe {
        pkt.extract(hdr.probe);
        meta.hopCount = 0;
        transition select(hdr.probe.kind) {
            0 .. 3: parse_hop;
            default: accept;
        }
    }
    state parse_hop {
        pkt.extract(hdr.hops.next);
        meta.hopCount = meta.hopCount + 1;
        meta.lastIndex = hdr.hops.lastIndex;
        meta.lastNode = hdr.hops.last.node;
        transition select(hdr.hops.last.last) {
            0: parse_hop;
            1: accept;
        }
    }
}

// Keeps the larger of two queue depths in the first.
void keep_worse(inout bit<12> worst, in bit<12> seen) {
    if (seen > worst) {
        worst = seen;
    }
}

control ProbeControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<12>, bit<12>>(4096) worst_queue;
    Register<bit<32>, bit<12>>(4096) last_seen;
    Counter<bit<64>, bit<8>>(8, PNA_CounterType_t.PACKETS_AND_BYTES) by_length;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) path_hash;

    action to_collector(PortId_t base) {
        send_to_port(base);
    }
    @name("collector_select")
    table collectors {
        key = { meta.pathHash[3:0] : exact @name("bucket"); }
        actions = { to_collector; NoAction; }
        default_action = to_collector((PortId_t) 32w1);
        size = 16;
    }

    apply {
        if (!hdr.probe.isValid() || meta.hopCount == 0) {
            return;
        }
        meta.firstNode = hdr.hops[0].node;
        meta.pathHash = path_hash.get_hash({ meta.firstNode, meta.lastNode, meta.hopCount });

        bit<12> worst = worst_queue.read(meta.lastNode);
        keep_worse(worst, hdr.hops[0].queue);
        if (meta.hopCount > 1) {
            keep_worse(worst, hdr.hops[1].queue);
        }
        worst_queue.write(meta.lastNode, worst);
        last_seen.write(meta.lastNode, ((bit<64>) istd.timestamp)[31:0]);

        // Paths longer than seven hops share the last cell.
        if (meta.lastIndex >= 7) {
            by_length.count(7);
        } else {
            by_length.count(meta.lastIndex[7:0]);
        }
        hdr.probe.flags = hdr.probe.flags | 8w0x80;
        collectors.apply();
    }
}

control ProbeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.probe);
        pkt.emit(hdr.hops);
    }
}

PNA_NIC(ProbeParser(), ProbeControl(), ProbeDeparser()) main;
