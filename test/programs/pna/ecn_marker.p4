// An ECN marker in front of the host's receive queues. Each packet gets a
// traffic class (from its DSCP, its ECN codepoint and its ports, or from the
// flow table the host's stack fills for its own flows); the class's meter,
// taken with the tenant's meter, stands in for the queue's fill
// level. A yellow packet of an ECN-capable flow is marked CE with a
// probability that grows with the class's recent congestion, a red one
// always; a packet that cannot be marked is dropped instead when red. The
// low-latency class (ECT(1), the L4S identifier) is marked already on
// yellow. Per class, registers keep a signed congestion trend and the
// marked packets; a counter counts every class and decision.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

const bit<2> ECN_NOT_ECT = 0;
const bit<2> ECN_ECT1    = 1;
const bit<2> ECN_CE      = 3;

const bit<32> TENANTS = 1024;
const bit<32> CLASSES = 8;

enum bit<3> TrafficClass_t {
    BEST_EFFORT = 0,
    BULK        = 1,
    INTERACTIVE = 2,
    LOW_LATENCY = 3,
    CONTROL     = 4
}

enum bit<2> Decision_t {
    PASS = 0,
    MARK = 1,
    DROP = 2
}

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

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
    ports_t    ports;
}

struct meta_t {
    bit<6>         dscp;
    bit<2>         ecn;
    bit<8>         proto;
    bit<32>        flowKey;
    bit<10>        tenant;
    TrafficClass_t tc;
    Decision_t     decision;
    bit<8>         markBelow;
}

parser MarkerParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.dscp = hdr.ipv4.dscp;
        meta.ecn = hdr.ipv4.ecn;
        meta.proto = hdr.ipv4.protocol;
        meta.flowKey = hdr.ipv4.srcAddr;
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_ports;
            (0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.dscp = hdr.ipv6.trafficClass[7:2];
        meta.ecn = hdr.ipv6.trafficClass[1:0];
        meta.proto = hdr.ipv6.nextHdr;
        // The low word of the source interface identifier names the flow's
        // peer well enough for the flow table.
        meta.flowKey = hdr.ipv6.srcAddr[31:0] ^ (bit<32>) hdr.ipv6.flowLabel;
        transition select(hdr.ipv6.nextHdr) {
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

PNA_MeterColor_t stricter(in PNA_MeterColor_t a, in PNA_MeterColor_t b) {
    if (a == PNA_MeterColor_t.RED || b == PNA_MeterColor_t.RED) {
        return PNA_MeterColor_t.RED;
    } else if (a == PNA_MeterColor_t.YELLOW || b == PNA_MeterColor_t.YELLOW) {
        return PNA_MeterColor_t.YELLOW;
    }
    return PNA_MeterColor_t.GREEN;
}

// What to do with a packet of a class, given its colour and codepoint.
// Marking needs an ECN-capable transport; one already marked stays so.
Decision_t decide(in TrafficClass_t tc, in PNA_MeterColor_t colour,
                  in bit<2> ecn, in bit<8> draw, in bit<8> markBelow) {
    if (colour == PNA_MeterColor_t.GREEN) {
        return Decision_t.PASS;
    } else if (ecn == ECN_NOT_ECT) {
        if (colour == PNA_MeterColor_t.RED && tc != TrafficClass_t.CONTROL) {
            return Decision_t.DROP;
        }
        return Decision_t.PASS;
    } else if (ecn == ECN_CE) {
        return Decision_t.PASS;
    } else if (colour == PNA_MeterColor_t.RED || tc == TrafficClass_t.LOW_LATENCY) {
        return Decision_t.MARK;
    } else if (draw < markBelow) {
        return Decision_t.MARK;
    }
    return Decision_t.PASS;
}

control MarkerControl(inout headers_t hdr, inout meta_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Meter<bit<10>>(TENANTS, PNA_MeterType_t.BYTES) tenant_meter;
    Meter<bit<3>>(CLASSES, PNA_MeterType_t.BYTES) class_meter;
    Register<int<16>, bit<3>>(CLASSES) trend;
    Register<bit<32>, bit<3>>(CLASSES) marked;
    // Index: the class in the high bits, the decision in the low two.
    Counter<bit<64>, bit<5>>(32, PNA_CounterType_t.PACKETS_AND_BYTES) decisions;
    Counter<bit<32>, bit<3>>(CLASSES, PNA_CounterType_t.PACKETS) host_flows;
    Random<bit<8>>(0, 255) coin;

    action set_tenant(bit<10> tenant, PortId_t queue_port) {
        meta.tenant = tenant;
        send_to_port(queue_port);
    }
    table tenants {
        key = { istd.input_port : exact @name("port"); }
        actions = { set_tenant; }
        default_action = set_tenant(0, (PortId_t) 32w1);
        size = TENANTS;
    }

    action set_class(TrafficClass_t tc) {
        meta.tc = tc;
    }
    action host_class(TrafficClass_t tc) {
        meta.tc = tc;
    }
    action unclassified() {
        meta.tc = TrafficClass_t.BEST_EFFORT;
    }
    // Flows the host's stack knows better than the DSCP does.
    table host_flow_class {
        key = {
            meta.flowKey : exact @name("peer");
            hdr.ports.dstPort : exact @name("dport");
        }
        actions = { host_class; unclassified; }
        default_action = unclassified();
        size = 4096;
    }
    table class_map {
        key = {
            meta.dscp : ternary @name("dscp");
            meta.ecn : ternary @name("ecn");
            meta.proto : ternary @name("proto");
            hdr.ports.dstPort : range @name("dport");
        }
        actions = { set_class; unclassified; }
        default_action = unclassified();
        entries = {
            priority = 100: (48 &&& 0x38, _, _, _) : set_class(TrafficClass_t.CONTROL);
            priority = 90:  (_, ECN_ECT1, _, _) : set_class(TrafficClass_t.LOW_LATENCY);
            priority = 80:  (46, _, PROTO_UDP, _) : set_class(TrafficClass_t.INTERACTIVE);
            priority = 70:  (_, _, PROTO_TCP, 22 .. 23) : set_class(TrafficClass_t.INTERACTIVE);
            priority = 60:  (8 &&& 0x38, _, _, _) : set_class(TrafficClass_t.BULK);
            priority = 50:  (_, _, PROTO_TCP, 5001 .. 5201) : set_class(TrafficClass_t.BULK);
        }
    }

    // The marking probability out of 256, per class and congestion level.
    action set_threshold(bit<8> below) {
        meta.markBelow = below;
    }
    table thresholds {
        key = {
            meta.tc : exact @name("class");
            meta.markBelow : ternary @name("level");
        }
        actions = { set_threshold; }
        default_action = set_threshold(32);
        size = 64;
    }

    apply {
        if (!hdr.ipv4.isValid() && !hdr.ipv6.isValid()) {
            send_to_port((PortId_t) 32w1);
            exit;
        }
        tenants.apply();
        switch (host_flow_class.apply().action_run) {
            host_class: {
                host_flows.count((bit<3>) meta.tc);
            }
            unclassified: {
                class_map.apply();
            }
        }

        // The worse of the tenant's colour and the class's.
        PNA_MeterColor_t colour = stricter(tenant_meter.execute(meta.tenant),
                                           class_meter.execute((bit<3>) meta.tc));

        // The trend rises by 4 on red, by 1 on yellow and falls by 1 on
        // green; its top bits pick the row of the threshold table.
        int<16> t = trend.read((bit<3>) meta.tc);
        if (colour == PNA_MeterColor_t.RED) {
            t = t |+| 4;
        } else if (colour == PNA_MeterColor_t.YELLOW) {
            t = t |+| 1;
        } else if (t > -16s256) {
            t = t - 1;
        }
        trend.write((bit<3>) meta.tc, t);
        meta.markBelow = t < 0 ? 8w0 : (bit<8>) ((bit<16>) t)[11:4];
        thresholds.apply();

        bit<8> draw = coin.read();
        meta.decision = decide(meta.tc, colour, meta.ecn, draw, meta.markBelow);
        if (meta.decision == Decision_t.MARK) {
            if (hdr.ipv4.isValid()) {
                hdr.ipv4.ecn = ECN_CE;
            } else {
                hdr.ipv6.trafficClass[1:0] = ECN_CE;
            }
            marked.write((bit<3>) meta.tc, marked.read((bit<3>) meta.tc) + 1);
        } else if (meta.decision == Decision_t.DROP) {
            drop_packet();
        }
        decisions.count(((bit<3>) meta.tc) ++ ((bit<2>) meta.decision));
    }
}

control MarkerDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                 hdr.ipv4.totalLen, hdr.ipv4.identification,
                 hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                 hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(MarkerParser(), MarkerControl(), MarkerDeparser()) main;
