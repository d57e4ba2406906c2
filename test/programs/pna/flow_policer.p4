// A tenant policer with flow telemetry on the PNA NIC: constant rules with
// priorities classify traffic on its destination prefix, DSCP and port
// range; each tenant's rule has a direct meter whose colour the action reads
// to mark congestion or to drop; a flow hash picks a register slot that
// keeps the bytes and the last time seen per flow; packets of each class are
// counted, and a random draw against the class's rate samples packets, which
// then carry a report header to the collector.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_REPORT = 0x88b6;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<6>  DSCP_EF = 46;
const bit<6>  DSCP_AF11 = 10;
const bit<2>  ECN_CE = 3;
const PortId_t COLLECTOR_PORT = (PortId_t) 32w15;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

// Goes right after the Ethernet header of a sampled packet.
header report_t {
    bit<8>  version;
    bit<8>  trafficClass;
    bit<8>  color;
    bit<8>  reserved;
    bit<16> flowIndex;
    bit<16> etherType;
    bit<32> flowBytes;
    bit<32> timestamp;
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
    ethernet_t ethernet;
    report_t   report;
    ipv4_t     ipv4;
    ports_t    ports;
}

struct metadata_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<8>  trafficClass;
    bit<16> sampleRate;
    bit<16> flowIndex;
    bit<32> flowBytes;
    PNA_MeterColor_t color;
}

parser PolicerParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.protocol, hdr.ipv4.fragOffset) {
            (PROTO_TCP, 0): parse_ports;
            (PROTO_UDP, 0): parse_ports;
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

control PolicerControl(inout headers_t hdr, inout metadata_t meta,
                       in pna_main_input_metadata_t istd,
                       inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.BYTES) tenant_rate;
    Counter<bit<64>, bit<8>>(64, PNA_CounterType_t.PACKETS_AND_BYTES) class_traffic;
    Register<bit<32>, bit<16>>(65536) flow_bytes;
    Register<bit<32>, bit<16>>(65536) flow_last_seen;
    Random<bit<16>>(0, 1023) sampler;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) flow_hash;

    // Which traffic class a packet belongs to and how often (out of 1024)
    // packets of that class are sampled.
    action set_class(bit<8> tc, bit<16> rate) {
        meta.trafficClass = tc;
        meta.sampleRate = rate;
    }
    table classifier {
        key = {
            hdr.ipv4.dstAddr : lpm @name("dst");
            hdr.ipv4.dscp    : ternary @name("dscp");
            meta.dstPort     : range @name("port");
        }
        actions = { set_class; }
        const default_action = set_class(0, 0);
        // The controller may add rules between these.
        entries = {
            // Expedited forwarding wins over every prefix rule.
            priority=100: (_, DSCP_EF, _) : set_class(7, 0);
            priority=50: (32w0x0a000000 &&& 32w0xff000000, _, 16w0 .. 16w1023) : set_class(4, 16);
            priority=40: (32w0x0a000000 &&& 32w0xff000000, _, _) : set_class(2, 64);
            priority=30: (_, DSCP_AF11, 16w5000 .. 16w5999) : set_class(3, 8);
            priority=10: (_, _, _) : set_class(1, 1);
        }
        size = 64;
    }

    // The NIC's own control traffic is never policed; the first rule that
    // matches wins.
    action bypass() {}
    action policed() {}
    table control_traffic {
        key = {
            hdr.ipv4.protocol : ternary @name("proto");
            meta.dstPort      : range @name("port");
        }
        actions = { bypass; policed; }
        const default_action = policed();
        const entries = {
            (PROTO_TCP, 16w179 .. 16w179) : bypass();
            (PROTO_UDP, 16w53 .. 16w53) : bypass();
            (PROTO_UDP, 16w67 .. 16w68) : bypass();
            (PROTO_TCP, 16w0 .. 16w1023) : policed();
            (8w0 &&& 8w0, 16w3784 .. 16w3785) : bypass();
        }
        size = 16;
    }

    // Conforming traffic keeps its marking; traffic over the tenant's
    // committed rate is marked congested, over its peak rate dropped.
    action police() {
        meta.color = tenant_rate.execute();
        hdr.ipv4.ecn = meta.color == PNA_MeterColor_t.YELLOW ? ECN_CE : hdr.ipv4.ecn;
    }
    action unmetered() {
        meta.color = PNA_MeterColor_t.GREEN;
    }
    table tenant_policy {
        key = { hdr.ipv4.srcAddr : lpm @name("tenant"); }
        actions = { police; unmetered; }
        const default_action = unmetered();
        pna_direct_meter = tenant_rate;
        size = 1024;
    }

    action forward(bit<48> dmac, PortId_t port) {
        hdr.ethernet.dstAddr = dmac;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        send_to_port(port);
    }
    action drop() {
        drop_packet();
    }
    table routes {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { forward; drop; }
        const default_action = drop();
        size = 4096;
    }

    // The flow's running byte count and when it was last seen.
    action track_flow() {
        meta.flowIndex = flow_hash.get_hash({hdr.ipv4.srcAddr, hdr.ipv4.dstAddr,
                                             hdr.ipv4.protocol, meta.srcPort, meta.dstPort});
        meta.flowBytes = flow_bytes.read(meta.flowIndex) + (bit<32>)hdr.ipv4.totalLen;
        flow_bytes.write(meta.flowIndex, meta.flowBytes);
        flow_last_seen.write(meta.flowIndex, (bit<32>)(bit<64>)istd.timestamp);
    }

    action add_report() {
        hdr.report.setValid();
        hdr.report.version = 1;
        hdr.report.trafficClass = meta.trafficClass;
        hdr.report.color = (bit<8>)(meta.color == PNA_MeterColor_t.RED ? 2w2 :
                                    (meta.color == PNA_MeterColor_t.YELLOW ? 2w1 : 2w0));
        hdr.report.reserved = 0;
        hdr.report.flowIndex = meta.flowIndex;
        hdr.report.etherType = hdr.ethernet.etherType;
        hdr.report.flowBytes = meta.flowBytes;
        hdr.report.timestamp = (bit<32>)(bit<64>)istd.timestamp;
        hdr.ethernet.etherType = ETHERTYPE_REPORT;
        send_to_port(COLLECTOR_PORT);
    }

    apply {
        if (!hdr.ipv4.isValid() || hdr.ipv4.ttl <= 1) {
            drop();
            return;
        }
        meta.sampleRate = 0;
        classifier.apply();
        meta.color = PNA_MeterColor_t.GREEN;
        switch (control_traffic.apply().action_run) {
            policed: {
                tenant_policy.apply();
            }
        }
        class_traffic.count(meta.trafficClass);
        if (meta.color == PNA_MeterColor_t.RED) {
            drop();
            return;
        }
        track_flow();
        routes.apply();
        bit<16> draw = sampler.read();
        if (draw < meta.sampleRate) {
            add_report();
        }
    }
}

control PolicerDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                        in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.report);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(PolicerParser(), PolicerControl(), PolicerDeparser()) main;
