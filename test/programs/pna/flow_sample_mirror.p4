// Per-flow packet sampling at a NIC, for a flow analytics collector. Each
// IPv4 flow is hashed into a cell of a packet-count register; a flow's
// sampling rate comes from the class its traffic falls into (one in N, N a
// power of two), and every Nth packet of the flow is mirrored to the
// collector's session. The mirrored copy is preceded by a small sample
// record in the style of a digest: the flow cell, the packet's position in
// its flow, the ingress port and direction, a timestamp and the reason.
// The copy is made of the packet as it leaves, so the forwarded original
// carries the record too; the top-of-rack switch strips it, as it does for
// the NIC's other telemetry records. The first packet of a new
// flow (its cell at zero) is always sampled, so that the collector learns
// the flow at once.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_SAMPLE = 0x88b5;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

const MirrorSlotId_t SAMPLE_SLOT = (MirrorSlotId_t) 8w1;
const MirrorSessionId_t COLLECTOR = (MirrorSessionId_t) 16w40;

typedef bit<12> cell_t;

// The NIC numbers its network ports first; every higher port is a vport of
// the host.
const PortIdUint_t NET_PORTS = 4;

bool from_network(in PortId_t port) {
    return (PortIdUint_t) port < NET_PORTS;
}

enum bit<8> Reason {
    NONE      = 0,
    NEW_FLOW  = 1,
    PERIODIC  = 2,
    FLAGGED   = 3
}

header ethernet_t {
    bit<48> dst;
    bit<48> src;
    bit<16> etherType;
}

// Record placed in front of a sampled packet; the collector strips it.
header sample_t {
    bit<16> flowCell;
    bit<32> position;
    bit<32> port;
    bit<8>  fromNet;
    bit<8>  reason;
    bit<64> timestamp;
    bit<16> innerType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
    bit<16> totalLen;
    bit<16> id;
    bit<3>  flags;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> checksum;
    bit<32> src;
    bit<32> dst;
}

header ports_t {
    bit<16> src;
    bit<16> dst;
}

header tcp_rest_t {
    bit<32> seq;
    bit<32> ack;
    bit<4>  dataOffset;
    bit<4>  reserved;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgent;
}

struct headers_t {
    ethernet_t ethernet;
    sample_t   sample;
    ipv4_t     ipv4;
    ports_t    ports;
    tcp_rest_t tcp;
}

struct sample_info_t {
    cell_t  cell;
    bit<32> position;
    Reason  reason;
}

struct metadata_t {
    sample_info_t info;
    bit<5>        rateShift;
    bool          fromNet;
}

parser SampleParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.fromNet = from_network(istd.input_port);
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
            (5, 0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.ports);
        pkt.extract(hdr.tcp);
        transition accept;
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

// Whether the position falls on the sampling period 2^shift.
bool on_period(in bit<32> position, in bit<5> shift) {
    bit<32> mask = (32w1 << shift) - 1;
    return (position & mask) == 0;
}

control SampleControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) flowHash;
    Register<bit<32>, cell_t>(4096) packets;
    Counter<bit<64>, bit<8>>(4, PNA_CounterType_t.PACKETS_AND_BYTES) samples;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) classHits;

    action rate(bit<5> shift) {
        classHits.count();
        meta.rateShift = shift;
    }
    action flag() {
        classHits.count();
        meta.rateShift = 0;
        meta.info.reason = Reason.FLAGGED;
    }
    table sample_classes {
        key = {
            hdr.ipv4.protocol : ternary @name("proto");
            hdr.ports.dst     : range @name("dport");
            hdr.tcp.flags     : ternary @name("tcp_flags");
        }
        actions = { rate; flag; }
        entries = {
            // TCP resets and SYNs with FIN are of interest every time.
            priority = 100 : (PROTO_TCP, _, 0x04 &&& 0x04) : flag();
            priority = 90  : (PROTO_TCP, _, 0x03 &&& 0x03) : flag();
            priority = 50  : (PROTO_UDP, 53 .. 53, _) : rate(4);
            priority = 40  : (PROTO_TCP, 0 .. 1023, _) : rate(8);
            priority = 10  : (_, _, _) : rate(12);
        }
        default_action = rate(16);
        pna_direct_counter = classHits;
        size = 256;
    }

    action forward(PortId_t port) {
        send_to_port(port);
    }
    table forwarding {
        key = { hdr.ipv4.dst : lpm @name("dst"); }
        actions = { forward; }
        default_action = forward((PortId_t) 32w0);
        size = 1024;
    }

    // Builds the record in front of the packet's IPv4 header.
    action add_record(in sample_info_t info) {
        hdr.sample.setValid();
        hdr.sample.flowCell = (bit<16>) info.cell;
        hdr.sample.position = info.position;
        hdr.sample.port = (PortIdUint_t) istd.input_port;
        hdr.sample.fromNet = meta.fromNet ? 8w1 : 8w0;
        hdr.sample.reason = (bit<8>) info.reason;
        hdr.sample.timestamp = (TimestampUint_t) istd.timestamp;
        hdr.sample.innerType = hdr.ethernet.etherType;
        hdr.ethernet.etherType = ETHERTYPE_SAMPLE;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            send_to_port(SelectByDirection(meta.fromNet, (PortId_t) 32w1, (PortId_t) 32w0));
            return;
        }
        forwarding.apply();
        meta.info.reason = Reason.NONE;
        sample_classes.apply();

        bit<16> h = flowHash.get_hash({ hdr.ipv4.src, hdr.ipv4.dst, hdr.ipv4.protocol,
                                        hdr.ports.src, hdr.ports.dst });
        meta.info.cell = h[11:0];
        bit<32> seen = packets.read(meta.info.cell);
        packets.write(meta.info.cell, seen + 1);
        meta.info.position = seen;

        if (meta.info.reason == Reason.NONE) {
            if (seen == 0) {
                meta.info.reason = Reason.NEW_FLOW;
            } else if (on_period(seen, meta.rateShift)) {
                meta.info.reason = Reason.PERIODIC;
            }
        }
        if (meta.info.reason != Reason.NONE) {
            samples.count((bit<8>) meta.info.reason);
            add_record(meta.info);
            mirror_packet(SAMPLE_SLOT, COLLECTOR);
        }
    }
}

control SampleDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.sample);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(SampleParser(), SampleControl(), SampleDeparser()) main;
