// The classifier in front of a dual-queue coupled AQM on the network side
// of a multi-tenant server NIC, for the operators of a cloud that offers
// L4S to its tenants. Every IPv4 or IPv6 packet is placed in one of two
// queues of its tenant's port: the low-latency L4S queue for the ECT(1)
// and CE codepoints, the classic queue for Not-ECT and ECT(0). A tenant
// may override the codepoint for some of its traffic, by DSCP, protocol
// and destination port: non-queue-building flows (DSCP 45) join the L4S
// queue although they are not ECN-capable, and a tenant whose peers get
// ECT(1) wrong sends some of it to the classic queue. The host's queue
// agent watches both queues and writes, per tenant, a congestion flag and
// the base probability p' of the coupled AQM into registers. While the
// flag is up, a classic packet is hit with the squared probability p'^2
// (two independent draws): CE when it is ECN-capable, dropped when not.
// L4S packets are left to the queue's own shallow marking. Packets are
// counted per tenant queue and codepoint, and per decision.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

const bit<2> ECN_NOT_ECT = 0;
const bit<2> ECN_ECT1    = 1;
const bit<2> ECN_CE      = 3;

const bit<6> DSCP_NQB = 45;

const PortId_t HOST_VPORT    = (PortId_t) 32w0x100;
const PortId_t DISCARD_VPORT = (PortId_t) 32w0x1ff;

typedef bit<10> TenantId_t;

enum bit<1> Queue_t { CLASSIC = 0, L4S = 1 }

enum bit<2> Verdict_t { PASS = 0, MARKED = 1, DROPPED = 2 }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }

header ipv4_t {
    bit<4>  version;  bit<4> ihl;  bit<6> dscp;  bit<2> ecn;
    bit<16> totalLen;  bit<16> identification;  bit<3> flags;
    bit<13> fragOffset;  bit<8> ttl;  bit<8> protocol;  bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header ipv6_t {
    bit<4>   version;  bit<6> dscp;  bit<2> ecn;  bit<20> flowLabel;
    bit<16>  payloadLen;  bit<8> nextHdr;  bit<8> hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header ports_t { bit<16> srcPort; bit<16> dstPort; }

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
    ports_t    ports;
}

struct metadata_t {
    bit<6>     dscp;
    bit<2>     ecn;
    bit<8>     proto;
    bit<16>    dport;
    TenantId_t tenant;
    Queue_t    queue;
    Verdict_t  verdict;
    ClassOfService_t l4sCos;
    ClassOfService_t classicCos;
}

parser DualqParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.dport = 0;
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
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_ports;
            (5, 0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.dscp = hdr.ipv6.dscp;
        meta.ecn = hdr.ipv6.ecn;
        meta.proto = hdr.ipv6.nextHdr;
        transition select(hdr.ipv6.nextHdr) {
            PROTO_TCP: parse_ports;
            PROTO_UDP: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        meta.dport = hdr.ports.dstPort;
        transition accept;
    }
}

control DualqControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    // Written by the queue agent.
    Register<bit<1>, TenantId_t>(1024) congested;
    Register<bit<8>, TenantId_t>(1024) base_prob;
    Random<bit<8>>(0, 255) draw;
    // Index: tenant, queue, codepoint.
    Counter<bit<64>, bit<13>>(8192, PNA_CounterType_t.PACKETS_AND_BYTES) per_class;
    Counter<bit<64>, Verdict_t>(4, PNA_CounterType_t.PACKETS) verdicts;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) overrides_hit;

    action tenant(TenantId_t id, PortId_t port, ClassOfService_t l4s_cos,
                  ClassOfService_t classic_cos) {
        meta.tenant = id;
        meta.l4sCos = l4s_cos;
        meta.classicCos = classic_cos;
        send_to_port(port);
    }
    action unknown_tenant() {
        send_to_port(HOST_VPORT);
    }
    table tenants {
        key = {
            hdr.ethernet.dst : exact @name("dst_mac");
        }
        actions = { tenant; @defaultonly unknown_tenant; }
        const default_action = unknown_tenant();
        size = 1024;
    }

    action to_l4s() { meta.queue = Queue_t.L4S; }
    action to_classic() { meta.queue = Queue_t.CLASSIC; }
    action by_codepoint() { }
    table overrides {
        key = {
            meta.tenant : exact   @name("tenant");
            meta.dscp   : ternary @name("dscp");
            meta.proto  : ternary @name("proto");
            meta.dport  : range   @name("dport");
        }
        actions = { to_l4s; to_classic; by_codepoint; }
        const default_action = by_codepoint();
        pna_direct_counter = overrides_hit;
        size = 4096;
    }

    action set_ecn(bit<2> ecn) {
        if (hdr.ipv4.isValid()) {
            hdr.ipv4.ecn = ecn;
        } else {
            hdr.ipv6.ecn = ecn;
        }
    }

    apply {
        if (!hdr.ipv4.isValid() && !hdr.ipv6.isValid()) {
            send_to_port(HOST_VPORT);
            exit;
        }
        if (!tenants.apply().hit) {
            exit;
        }

        // The codepoint decides unless the tenant says otherwise; NQB
        // traffic is low-latency by its DSCP alone.
        if (meta.ecn == ECN_ECT1 || meta.ecn == ECN_CE || meta.dscp == DSCP_NQB) {
            meta.queue = Queue_t.L4S;
        } else {
            meta.queue = Queue_t.CLASSIC;
        }
        overrides.apply();

        meta.verdict = Verdict_t.PASS;
        if (meta.queue == Queue_t.CLASSIC && congested.read(meta.tenant) == 1) {
            bit<8> p = base_prob.read(meta.tenant);
            // Both draws below p': probability p'^2, the classic side of
            // the coupling.
            bit<8> d1 = draw.read();
            bit<8> d2 = draw.read();
            if (d1 < p && d2 < p) {
                if (meta.ecn == ECN_NOT_ECT) {
                    meta.verdict = Verdict_t.DROPPED;
                } else if (meta.ecn != ECN_CE) {
                    meta.verdict = Verdict_t.MARKED;
                }
            }
        }

        per_class.count(meta.tenant ++ (bit<1>) meta.queue ++ meta.ecn);
        verdicts.count(meta.verdict);
        if (meta.verdict == Verdict_t.DROPPED) {
            send_to_port(DISCARD_VPORT);
            exit;
        }
        if (meta.verdict == Verdict_t.MARKED) {
            set_ecn(ECN_CE);
        }
        ostd.class_of_service = meta.queue == Queue_t.L4S ? meta.l4sCos : meta.classicCos;
    }
}

control DualqDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;
    apply {
        ip_sum.clear();
        ip_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                     hdr.ipv4.totalLen, hdr.ipv4.identification,
                     hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                     hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ip_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(DualqParser(), DualqControl(), DualqDeparser()) main;
