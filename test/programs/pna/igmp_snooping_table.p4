// IGMP snooping on the host-facing side of a PNA NIC. Membership reports
// and leaves (IGMPv2, and IGMPv3 records without sources) go to the control
// plane, which keeps the table of which vport listens to which group; a
// report is punted only when it carries the router-alert option and a good
// IPv4 header checksum, so that a forged one cannot fill the table. The NIC
// counts reports per group slot and remembers when each slot last heard one,
// which the control plane reads to age groups out. Multicast data is sent
// to the vport the table names; link-local groups (224.0.0.0/24) always go
// to the host, and other unknown groups to the flood vport the control
// plane gives their VLAN's range of groups (to the host when it gives none).
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_IGMP = 2;
const bit<8>  IPOPT_ROUTER_ALERT = 0x94;

const PortId_t CPU_PORT  = (PortId_t) 0xfffffffd;
const PortId_t HOST_PORT = (PortId_t) 0;

const bit<32> GROUP_SLOTS = 256;

enum bit<8> igmp_type_t {
    QUERY     = 0x11,
    V1_REPORT = 0x12,
    V2_REPORT = 0x16,
    V2_LEAVE  = 0x17,
    V3_REPORT = 0x22
}

// IGMPv3 group record types.
enum bit<8> record_type_t {
    MODE_IS_INCLUDE = 1,
    MODE_IS_EXCLUDE = 2,
    TO_INCLUDE      = 3,
    TO_EXCLUDE      = 4,
    ALLOW_NEW       = 5,
    BLOCK_OLD       = 6
}

error {
    BadIpChecksum,
    NoRouterAlert
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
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

header ip_router_alert_t {
    bit<8>  optType;
    bit<8>  optLen;
    bit<16> value;
}

// IGMPv1/v2 messages and the IGMPv3 query share this layout.
header igmp_v2_t {
    igmp_type_t msgType;
    bit<8>      maxResp;
    bit<16>     checksum;
    bit<32>     group;
}

header igmp_v3_report_t {
    igmp_type_t msgType;
    bit<8>      reserved1;
    bit<16>     checksum;
    bit<16>     reserved2;
    bit<16>     numRecords;
}

header_union igmp_u {
    igmp_v2_t        v2;
    igmp_v3_report_t v3;
}

header group_record_t {
    record_type_t recordType;
    bit<8>        auxLen;
    bit<16>       numSources;
    bit<32>       group;
}

struct headers_t {
    ethernet_t        ethernet;
    vlan_t            vlan;
    ipv4_t            ipv4;
    ip_router_alert_t ra;
    igmp_u            igmp;
    group_record_t[4] records;
}

struct metadata_t {
    bit<12> vid;
    bool    membership;
    bit<32> reported_group;
    bit<8>  slot;
}

parser IgmpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ipck;
    bit<16> records_left;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.vid = hdr.vlan.vid;
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        ipck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.totalLen,
                  hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                  hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                  hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol) {
            (5, PROTO_IGMP): igmp_without_alert;
            (6, PROTO_IGMP): parse_router_alert;
            default: accept;
        }
    }
    // Only a query may come without the option; reports are not trusted.
    state igmp_without_alert {
        transition select(pkt.lookahead<bit<8>>()) {
            0x11: parse_igmp_v2;
            default: no_alert;
        }
    }
    state no_alert {
        verify(false, error.NoRouterAlert);
        transition accept;
    }
    state parse_router_alert {
        pkt.extract(hdr.ra);
        ipck.add({hdr.ra.optType, hdr.ra.optLen, hdr.ra.value});
        verify(ipck.get() == 0, error.BadIpChecksum);
        transition select(hdr.ra.optType) {
            IPOPT_ROUTER_ALERT: parse_igmp;
            default: no_alert;
        }
    }
    state parse_igmp {
        transition select(pkt.lookahead<igmp_type_t>()) {
            igmp_type_t.V3_REPORT: parse_igmp_v3;
            default: parse_igmp_v2;
        }
    }
    state parse_igmp_v2 {
        pkt.extract(hdr.igmp.v2);
        transition accept;
    }
    state parse_igmp_v3 {
        pkt.extract(hdr.igmp.v3);
        records_left = hdr.igmp.v3.numRecords;
        transition select(records_left) {
            0: accept;
            default: parse_record;
        }
    }
    // Records with sources are left to the control plane, which reads the
    // punted packet itself: parsing stops at the first one.
    state parse_record {
        pkt.extract(hdr.records.next);
        records_left = records_left - 1;
        transition select(hdr.records.last.numSources, records_left) {
            (0, 0): accept;
            (0, _): parse_record;
            default: accept;
        }
    }
}

control IgmpControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS) igmp_by_type;
    Register<bit<32>, bit<8>>(GROUP_SLOTS) reports_per_slot;
    Register<bit<64>, bit<8>>(GROUP_SLOTS) last_report;
    Hash<bit<8>>(PNA_HashAlgorithm_t.CRC32) slot_hash;

    action punt() {
        send_to_port(CPU_PORT);
    }
    action to_vport(PortId_t vport) {
        send_to_port(vport);
    }
    action to_host() {
        send_to_port(HOST_PORT);
    }
    action membership() {
        meta.membership = true;
        send_to_port(CPU_PORT);
    }

    // What an IGMP message is, by its type and the parser's verdict.
    table igmp_kind {
        key = {
            hdr.igmp.v2.msgType     : ternary;
            hdr.igmp.v3.isValid()   : exact;
            istd.parser_error       : exact;
        }
        actions = { punt; membership; to_host; }
        const entries = {
            (igmp_type_t.V2_REPORT &&& 0xff, false, error.NoError) : membership();
            (igmp_type_t.V1_REPORT &&& 0xff, false, error.NoError) : membership();
            (igmp_type_t.V2_LEAVE &&& 0xff, false, error.NoError)  : membership();
            (igmp_type_t.QUERY &&& 0xff, false, error.NoError)     : to_host();
            (_, true, error.NoError)                               : membership();
        }
        const default_action = punt();
    }

    table mcast_members {
        key = {
            meta.vid            : exact;
            hdr.ipv4.dstAddr    : exact;
        }
        actions = { to_vport; @defaultonly NoAction; }
        const default_action = NoAction();
        size = 4096;
    }

    // Unknown groups are flooded to the VLAN's flood vport.
    table mcast_scope {
        key = {
            meta.vid         : exact;
            hdr.ipv4.dstAddr : lpm;
        }
        actions = { to_host; to_vport; }
        default_action = to_host();
        size = 256;
    }

    apply {
        send_to_port(HOST_PORT);
        if (!hdr.ipv4.isValid()) {
            return;
        }
        if (hdr.igmp.v2.isValid() || hdr.igmp.v3.isValid()) {
            switch (igmp_kind.apply().action_run) {
                membership: {
                    if (hdr.igmp.v2.isValid()) {
                        igmp_by_type.count((bit<8>) hdr.igmp.v2.msgType);
                        meta.reported_group = hdr.igmp.v2.group;
                    } else {
                        igmp_by_type.count((bit<8>) hdr.igmp.v3.msgType);
                        meta.reported_group = hdr.records[0].group;
                    }
                }
                default: {
                    igmp_by_type.count(0);
                }
            }
            if (meta.membership) {
                meta.slot = slot_hash.get_hash({meta.reported_group});
                reports_per_slot.write(meta.slot, reports_per_slot.read(meta.slot) + 1);
                last_report.write(meta.slot, (bit<64>) istd.timestamp);
            }
            return;
        }
        // Link-local groups are for the host stack.
        if (hdr.ipv4.dstAddr[31:28] == 0xe && hdr.ipv4.dstAddr[31:8] != 0xe00000) {
            if (!mcast_members.apply().hit) {
                mcast_scope.apply();
            }
        }
    }
}

control IgmpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ra);
        pkt.emit(hdr.igmp);
        pkt.emit(hdr.records);
    }
}

PNA_NIC(IgmpParser(), IgmpControl(), IgmpDeparser()) main;
