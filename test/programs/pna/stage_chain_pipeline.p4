// A service chain on the NIC of a virtual network function host, for the
// operator of a small edge site. Packets from the network pass through up
// to four policy stages in a fixed order: admission, tenant policy, QoS
// and delivery. Every stage is the same block with its own rule table and
// hit counter; what differs is the stage's number, whether it is the last
// one, and the DSCP value it may impose. A stage matches the chain tag the
// previous one left, with the packet's addresses and ports, and either
// hands the packet on under a new tag, rewrites its DSCP, skips the stages
// up to a given one, or refuses it, noting which stage did. The last stage
// must pick a vport; a packet that reaches the end of the chain without
// one goes to the host's slow path. The L3/L4 headers are read by a
// sub-parser, behind zero or more VLAN tags (at most two).
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_QINQ = 0x88a8;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

const PortId_t SLOW_PATH_VPORT = (PortId_t) 32w0x100;
const PortId_t DISCARD_VPORT   = (PortId_t) 32w0x1ff;

typedef bit<16> ChainTag_t;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }

header ipv4_t {
    bit<4>  version;  bit<4> ihl;  bit<6> dscp;  bit<2> ecn;
    bit<16> totalLen;  bit<16> identification;  bit<3> flags;
    bit<13> fragOffset;  bit<8> ttl;  bit<8> protocol;  bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header ports_t { bit<16> srcPort; bit<16> dstPort; }

struct headers_t {
    ethernet_t ethernet;
    vlan_t[2]  vlan;
    ipv4_t     ipv4;
    ports_t    ports;
}

struct metadata_t {
    ChainTag_t tag;
    bit<12>    vid;
    bit<8>     skipTo;      // stages numbered below this one are passed over
    bit<8>     refusedBy;   // zero while no stage has refused
    bool       delivered;
}

// The IPv4 header and the ports of a first fragment.
parser L3L4Parser(packet_in pkt, out ipv4_t ip, out ports_t ports) {
    state start {
        pkt.extract(ip);
        transition select(ip.ihl, ip.fragOffset, ip.protocol) {
            (5, 0, PROTO_TCP): parse_ports;
            (5, 0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(ports);
        transition accept;
    }
}

parser ChainParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    L3L4Parser() l3l4;
    state start {
        meta.vid = 0;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_QINQ: parse_vlan;
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ip;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        meta.vid = hdr.vlan.last.vid;   // the inner tag names the segment
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ip;
            default: accept;
        }
    }
    state parse_ip {
        l3l4.apply(pkt, hdr.ipv4, hdr.ports);
        transition accept;
    }
}

// One policy stage. Its rules see the tag of the stage before; the DSCP
// it imposes comes with the instance, the rules only say whether to.
control Stage(inout headers_t hdr, inout metadata_t meta)
             (bit<8> stage_id, bool is_final, bit<6> imposed_dscp) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) rule_hits;

    action next(ChainTag_t tag) {
        meta.tag = tag;
    }
    action remark(ChainTag_t tag) {
        meta.tag = tag;
        hdr.ipv4.dscp = imposed_dscp;
    }
    action skip(ChainTag_t tag, bit<8> to_stage) {
        meta.tag = tag;
        meta.skipTo = to_stage;
    }
    action refuse() {
        meta.refusedBy = stage_id;
    }
    action deliver(PortId_t vport) {
        meta.delivered = true;
        send_to_port(vport);
    }
    table rules {
        key = {
            meta.tag          : exact   @name("tag");
            meta.vid          : ternary @name("vid");
            hdr.ipv4.srcAddr  : ternary @name("src");
            hdr.ipv4.dstAddr  : lpm     @name("dst");
            hdr.ipv4.protocol : ternary @name("proto");
            hdr.ports.dstPort : range   @name("dport");
        }
        actions = { next; remark; skip; refuse; deliver; }
        // An unmatched packet keeps its tag and goes on.
        default_action = next(0);
        pna_direct_counter = rule_hits;
        size = 1024;
    }

    apply {
        if (meta.refusedBy == 0 && !meta.delivered && meta.skipTo <= stage_id) {
            switch (rules.apply().action_run) {
                next: {
                    // A miss in the last stage leaves nobody to deliver.
                    if (is_final) {
                        send_to_port(SLOW_PATH_VPORT);
                    }
                }
                deliver: { }
                default: {
                    if (is_final && meta.refusedBy == 0) {
                        send_to_port(SLOW_PATH_VPORT);
                    }
                }
            }
        } else if (is_final && meta.refusedBy == 0 && !meta.delivered) {
            send_to_port(SLOW_PATH_VPORT);
        }
    }
}

control ChainControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Stage(1, false, 0)  admission;
    Stage(2, false, 10) tenant_policy;   // AF11 for the tenant's bulk
    Stage(3, false, 46) qos;             // EF for what the QoS stage favours
    Stage(4, true,  0)  delivery;
    Counter<bit<64>, bit<8>>(8, PNA_CounterType_t.PACKETS) refusals;

    action classify_port(ChainTag_t tag) {
        meta.tag = tag;
    }
    table entry_tag {
        key = { istd.input_port : exact @name("port"); }
        actions = { classify_port; }
        default_action = classify_port(1);
        size = 64;
    }

    apply {
        meta.skipTo = 0;
        meta.refusedBy = 0;
        meta.delivered = false;
        if (istd.parser_error != error.NoError || !hdr.ipv4.isValid()) {
            send_to_port(SLOW_PATH_VPORT);
            exit;
        }
        entry_tag.apply();
        admission.apply(hdr, meta);
        tenant_policy.apply(hdr, meta);
        qos.apply(hdr, meta);
        delivery.apply(hdr, meta);
        if (meta.refusedBy != 0) {
            refusals.count(meta.refusedBy);
            send_to_port(DISCARD_VPORT);
        }
    }
}

control ChainDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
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
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(ChainParser(), ChainControl(), ChainDeparser()) main;
