// Loss measurement by alternate marking (in the manner of RFC 9341) between
// the NICs of two sites. The sending NIC colours the packets of monitored
// flows by time: the colour is a bit of the NIC's clock, so it changes
// every period (a power of two microseconds, set per flow group), and it
// rides in the reserved flag bit of the IPv4 header. Each NIC counts, per
// flow group and colour, the packets it sends or receives, in registers
// the controller reads: once a period is over, the counts of its colour
// on both sides must agree, and the difference is the loss of that period.
// The receiving NIC clears the bit again before the host sees the packet.
// The header checksum is written again whenever the bit changes.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

const PortId_t UPLINK_PORT = (PortId_t)32w0;
const PortId_t HOST_PORT = (PortId_t)32w0xf0;

typedef bit<6> FlowGroup_t;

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
    bit<1>  marked;
    bit<1>  dontFragment;
    bit<1>  moreFragments;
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
    bool        monitored;
    FlowGroup_t group;
    bit<6>      periodShift;
    bit<16>     srcPort;
    bit<16>     dstPort;
}

parser MarkingParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                     in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.srcPort = 0;
        meta.dstPort = 0;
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
        meta.srcPort = hdr.ports.srcPort;
        meta.dstPort = hdr.ports.dstPort;
        transition accept;
    }
}

control MarkingControl(inout headers_t hdr, inout metadata_t meta,
                       in pna_main_input_metadata_t istd,
                       inout pna_main_output_metadata_t ostd) {
    // Index: flow group, then colour in the low bit.
    Register<bit<32>, bit<7>>(128) sentCount;
    Register<bit<32>, bit<7>>(128) receivedCount;

    action monitor(FlowGroup_t group, bit<6> periodShift) {
        meta.monitored = true;
        meta.group = group;
        meta.periodShift = periodShift;
    }
    action skip() {
        meta.monitored = false;
    }
    // Keyed on the flow as the sender sees it: from its site to the other.
    table flow_groups {
        key = {
            hdr.ipv4.srcAddr  : ternary;
            hdr.ipv4.dstAddr  : ternary;
            hdr.ipv4.protocol : ternary;
            meta.dstPort      : range;
        }
        actions = { monitor; skip; }
        default_action = skip();
        size = 256;
    }

    apply {
        if (istd.input_port == HOST_PORT) {
            send_to_port(UPLINK_PORT);
        } else {
            send_to_port(HOST_PORT);
        }
        if (!hdr.ipv4.isValid()) {
            return;
        }
        flow_groups.apply();
        if (!meta.monitored) {
            return;
        }
        if (istd.input_port == HOST_PORT) {
            bit<64> now = (TimestampUint_t)istd.timestamp;
            bit<1> colour = (now >> meta.periodShift)[0:0];
            hdr.ipv4.marked = colour;
            bit<7> cell = meta.group ++ colour;
            sentCount.write(cell, sentCount.read(cell) + 1);
        } else {
            bit<7> cell = meta.group ++ hdr.ipv4.marked;
            receivedCount.write(cell, receivedCount.read(cell) + 1);
            hdr.ipv4.marked = 0;
        }
    }
}

control MarkingDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                        in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4Sum;
    apply {
        hdr.ipv4.hdrChecksum = 0;
        ipv4Sum.clear();
        ipv4Sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                      hdr.ipv4.totalLen, hdr.ipv4.identification,
                      hdr.ipv4.marked, hdr.ipv4.dontFragment,
                      hdr.ipv4.moreFragments, hdr.ipv4.fragOffset,
                      hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                      hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipv4Sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(MarkingParser(), MarkingControl(), MarkingDeparser()) main;
