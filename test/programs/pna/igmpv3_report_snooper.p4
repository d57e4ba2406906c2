// IGMPv3 snooping on the PNA NIC of a host with virtual ports. A version 3
// membership report carries a list of group records; the NIC parses up to
// four of them into a header stack and applies those without sources
// itself: an exclude-mode record with no sources is a join (any source), an
// include-mode record with none is a leave. Membership is a bitmap of the
// 32 vports per group slot in a register, updated by one record handler
// instantiated for each stack element around the same register. Reports
// with source lists, more records than the stack holds, or a bad router
// alert go to the host's IGMP proxy. Multicast data from the uplink goes to
// the lowest member vport of its group (the NIC sends to one port), or to
// the host stack when the group has no member.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_IGMP = 2;
const bit<8>  IGMP_V3_REPORT = 0x22;
const PortId_t HOST_STACK = (PortId_t) 32w0xfffffff1;
const PortId_t UPLINK = (PortId_t) 32w0;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> protocol;
    bit<16> csum; bit<32> src; bit<32> dst;
}
header router_alert_t { bit<8> type; bit<8> len; bit<16> value; }
header igmpv3_report_t {
    bit<8> type; bit<8> reserved; bit<16> csum; bit<16> reserved2; bit<16> records;
}
header group_record_t { bit<8> type; bit<8> auxLen; bit<16> sources; bit<32> group; }

struct headers_t {
    ethernet_t        eth;
    ipv4_t            ipv4;
    router_alert_t    alert;
    igmpv3_report_t   report;
    group_record_t[4] records;
}

struct metadata_t {
    bit<16> left;
    bool    to_proxy;
    bit<5>  vport;
}

parser Records(packet_in pkt, inout group_record_t[4] records, in bit<16> count,
               inout metadata_t meta) {
    state start {
        meta.left = count;
        transition next_record;
    }
    state next_record {
        transition select(meta.left) {
            0: accept;
            default: one;
        }
    }
    state one {
        pkt.extract(records.next);
        meta.left = meta.left - 1;
        // A record with sources or auxiliary data is the proxy's.
        transition select(records.last.sources, records.last.auxLen, meta.left) {
            (0, 0, 0): accept;
            (0, 0, _): more;
            default: proxy;
        }
    }
    state more {
        transition select(records.lastIndex) {
            3: proxy;
            default: next_record;
        }
    }
    state proxy { meta.to_proxy = true; transition accept; }
}

parser SnoopParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    Records() records;
    state start {
        meta.to_proxy = false;
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol) {
            (6, PROTO_IGMP): alert;
            (5, PROTO_IGMP): no_alert;
            default: accept;
        }
    }
    state no_alert { meta.to_proxy = true; transition accept; }
    state alert {
        pkt.extract(hdr.alert);
        transition select(hdr.alert.type, hdr.alert.len, pkt.lookahead<bit<8>>()) {
            (0x94, 4, IGMP_V3_REPORT): report;
            default: no_alert;
        }
    }
    state report {
        pkt.extract(hdr.report);
        records.apply(pkt, hdr.records, hdr.report.records, meta);
        transition accept;
    }
}

bit<10> group_slot(in bit<32> group) {
    // The low 23 bits are what the MAC address keeps; fold them.
    return group[9:0] ^ group[19:10] ^ (bit<10>) group[22:20];
}

// The lowest set bit of a bitmap, in halves.
bit<5> lowest(in bit<32> m) {
    bit<5> n = 0;
    bit<32> x = m;
    if (x[15:0] == 0) { n = n + 16; x = x >> 16; }
    if (x[7:0] == 0) { n = n + 8; x = x >> 8; }
    if (x[3:0] == 0) { n = n + 4; x = x >> 4; }
    if (x[1:0] == 0) { n = n + 2; x = x >> 2; }
    if (x[0:0] == 0) { n = n + 1; }
    return n;
}

control RecordHandler(in group_record_t r, in bit<5> vport)(Register<bit<32>, bit<10>> members) {
    apply {
        if (r.isValid()) {
            bit<10> slot = group_slot(r.group);
            bit<32> m = members.read(slot);
            bit<32> me = 32w1 << vport;
            if (r.type == 2 || r.type == 4) {
                members.write(slot, m | me);
            } else if (r.type == 1 || r.type == 3) {
                members.write(slot, m & ~me);
            }
        }
    }
}

control SnoopControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<10>>(1024) members;
    RecordHandler(members) r0;
    RecordHandler(members) r1;
    RecordHandler(members) r2;
    RecordHandler(members) r3;

    action to_host() { send_to_port(HOST_STACK); }
    action from_vport(bit<5> v) { meta.vport = v; }
    table vports {
        key = { istd.input_port: exact; }
        actions = { from_vport; to_host; }
        const default_action = to_host();
        size = 32;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            to_host();
            exit;
        }
        if (hdr.report.isValid() && !meta.to_proxy) {
            if (vports.apply().hit) {
                r0.apply(hdr.records[0], meta.vport);
                r1.apply(hdr.records[1], meta.vport);
                r2.apply(hdr.records[2], meta.vport);
                r3.apply(hdr.records[3], meta.vport);
                drop_packet();
            }
            exit;
        }
        if (hdr.ipv4.protocol == PROTO_IGMP) {
            to_host();
            exit;
        }
        if (istd.input_port == UPLINK && hdr.ipv4.dst[31:28] == 0xe) {
            bit<32> m = members.read(group_slot(hdr.ipv4.dst));
            if (m == 0) {
                to_host();
            } else {
                send_to_port((PortId_t) (32w1 + (bit<32>) lowest(m)));
            }
            exit;
        }
        to_host();
    }
}

control SnoopDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.alert);
        pkt.emit(hdr.report);
        pkt.emit(hdr.records);
    }
}

PNA_NIC(SnoopParser(), SnoopControl(), SnoopDeparser()) main;
