// IGMP snooping for the virtual ports of a NIC. The guests behind the
// vports join and leave IPv4 multicast groups with IGMPv2 reports and
// leaves; the NIC keeps, per group, a bitmap of the vports that joined it
// and learns on which uplink port the querier speaks. A multicast
// datagram from the uplink goes to one member vport (the NIC sends every
// packet to one port only: the member with the lowest number, found by
// halving the bitmap), or to the host's stack when the group has
// no member or is not snooped. Reports and leaves are checked (IP router
// alert option, checksum, group address matching the frame's address)
// and always go on to the uplink, so that the querier sees them; a
// malformed one is counted and goes to the host. Membership that the
// guests never renew is aged out by generation: a report stamps the
// group's current generation, and the control plane bumps it from the
// table entry's action data.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_IGMP = 2;

const bit<8>  IGMP_QUERY = 0x11;
const bit<8>  IGMP_V1_REPORT = 0x12;
const bit<8>  IGMP_V2_REPORT = 0x16;
const bit<8>  IGMP_LEAVE = 0x17;

// IP option 148, length 4: the router alert that IGMP messages carry.
const bit<16> ROUTER_ALERT = 0x9404;

const PortId_t HOST_VPORT = (PortId_t)32w0x100;
const bit<32> MAX_GROUPS = 1024;

typedef bit<10> GroupIndex_t;
typedef bit<5>  VportIndex_t;
typedef bit<32> Members_t;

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
    bit<3>  flags;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header ip_option_t {
    bit<16> kindLength;
    bit<16> value;
}

header igmp_t {
    bit<8>  type;
    bit<8>  maxRespTime;
    bit<16> checksum;
    bit<32> groupAddr;
}

struct headers_t {
    ethernet_t  ethernet;
    ipv4_t      ipv4;
    ip_option_t alert;
    igmp_t      igmp;
}

struct group_t {
    GroupIndex_t index;
    bit<4>       generation;
    bool         snooped;
}

struct metadata_t {
    bit<32>      groupAddr;
    group_t      group;
    VportIndex_t vport;
    bool         fromVport;
    bool         fromUplink;
    bool         wellFormed;
}

error {
    BadIpVersion,
    BadIgmpChecksum
}

// The one-bit mask of a vport.
Members_t bit_of(in VportIndex_t vport) {
    return (Members_t)1 << vport;
}

// The number of the lowest vport in a non-empty bitmap.
VportIndex_t lowest(in Members_t m) {
    VportIndex_t n = 0;
    Members_t rest = m;
    if (rest[15:0] == 0) { n = n + 16; rest = rest >> 16; }
    if (rest[7:0] == 0)  { n = n + 8;  rest = rest >> 8; }
    if (rest[3:0] == 0)  { n = n + 4;  rest = rest >> 4; }
    if (rest[1:0] == 0)  { n = n + 2;  rest = rest >> 2; }
    if (rest[0:0] == 0)  { n = n + 1; }
    return n;
}

parser SnoopParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() igmp_sum;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.version == 4, error.BadIpVersion);
        transition select(hdr.ipv4.protocol, hdr.ipv4.ihl, hdr.ipv4.fragOffset) {
            (PROTO_IGMP, 6, 0): parse_alert;
            (PROTO_IGMP, 5, 0): parse_igmp;
            default: accept;
        }
    }
    state parse_alert {
        pkt.extract(hdr.alert);
        transition parse_igmp;
    }
    state parse_igmp {
        pkt.extract(hdr.igmp);
        // The sum of a well-formed message, checksum included, is all ones.
        igmp_sum.clear();
        igmp_sum.add({ hdr.igmp.type, hdr.igmp.maxRespTime,
                       hdr.igmp.checksum, hdr.igmp.groupAddr });
        verify(igmp_sum.get() == 0, error.BadIgmpChecksum);
        transition accept;
    }
}

control SnoopControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    // One bit per vport that joined the group, and the generation of the
    // last report that set any of them.
    Register<Members_t, GroupIndex_t>(MAX_GROUPS) members;
    Register<bit<4>, GroupIndex_t>(MAX_GROUPS) stamped;
    // The uplink port on which the last query came, plus one (0: none yet).
    Register<bit<32>, bit<1>>(1) querier;
    // Malformed messages by reason, in a register: the control plane can
    // read its cells, which an indirect counter's it cannot.
    Register<bit<32>, bit<2>>(4) malformed;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) delivered;

    PortId_t egress = HOST_VPORT;

    action from_vport(VportIndex_t vport) {
        meta.fromVport = true;
        meta.vport = vport;
    }
    action from_uplink() {
        meta.fromUplink = true;
    }
    action from_elsewhere() {
    }
    table port_role {
        key = { istd.input_port: exact; }
        actions = { from_vport; from_uplink; from_elsewhere; }
        const default_action = from_elsewhere();
        size = 64;
    }

    action snooped_group(GroupIndex_t index, bit<4> generation) {
        meta.group.index = index;
        meta.group.generation = generation;
        meta.group.snooped = true;
    }
    action flooded_group() {
        meta.group.snooped = false;
    }
    table groups {
        key = { meta.groupAddr: exact @name("group"); }
        actions = { snooped_group; flooded_group; }
        const default_action = flooded_group();
        size = MAX_GROUPS;
    }

    action to_vport(PortId_t port) {
        egress = port;
    }
    action to_host() {
        egress = HOST_VPORT;
    }
    // The vport's number gives its port.
    table member_port {
        key = { meta.vport: exact; }
        actions = { to_vport; to_host; }
        default_action = to_host();
        size = 64;
        pna_direct_counter = delivered;
    }

    action bad_message(bit<2> why) {
        meta.wellFormed = false;
        malformed.write(why, malformed.read(why) + 1);
    }

    apply {
        port_role.apply();
        meta.wellFormed = true;
        if (hdr.igmp.isValid()) {
            if (istd.parser_error == error.BadIgmpChecksum) {
                bad_message(0);
            } else if (!hdr.alert.isValid() || hdr.alert.kindLength != ROUTER_ALERT) {
                bad_message(1);
            } else if (istd.parser_error != error.NoError) {
                bad_message(2);
            } else if (hdr.igmp.type != IGMP_QUERY &&
                       hdr.ethernet.dstAddr[22:0] != hdr.igmp.groupAddr[22:0]) {
                bad_message(3);
            }
        }

        // Reports and leaves name their group in the message, data in
        // the destination address.
        bool igmp = hdr.igmp.isValid() && meta.wellFormed;
        bool data = !hdr.igmp.isValid() && hdr.ipv4.isValid() &&
                    hdr.ipv4.dstAddr[31:28] == 0xe && meta.fromUplink;
        meta.groupAddr = igmp ? hdr.igmp.groupAddr : hdr.ipv4.dstAddr;
        if (igmp || data) {
            groups.apply();
        }
        Members_t m = 0;
        if (meta.group.snooped) {
            m = members.read(meta.group.index);
            // Members of an older generation have not renewed: the bitmap
            // starts anew.
            if (stamped.read(meta.group.index) != meta.group.generation) {
                m = 0;
            }
        }

        if (!meta.wellFormed) {
            egress = HOST_VPORT;
        } else if (igmp) {
            bit<32> q = querier.read(0);
            if (hdr.igmp.type == IGMP_QUERY && meta.fromUplink) {
                querier.write(0, (bit<32>)istd.input_port + 1);
                egress = HOST_VPORT;
            } else if (meta.fromVport && meta.group.snooped) {
                switch (hdr.igmp.type) {
                    IGMP_V1_REPORT:
                    IGMP_V2_REPORT: {
                        m = m | bit_of(meta.vport);
                        stamped.write(meta.group.index, meta.group.generation);
                    }
                    IGMP_LEAVE: { m = m & ~bit_of(meta.vport); }
                }
                members.write(meta.group.index, m);
                // A report goes up to the querier, when there is one.
                egress = q == 0 ? HOST_VPORT : (PortId_t)(q - 1);
            }
        } else if (data && m != 0) {
            meta.vport = lowest(m);
            member_port.apply();
        }
        send_to_port(egress);
    }
}

control SnoopDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.alert);
        pkt.emit(hdr.igmp);
    }
}

PNA_NIC(SnoopParser(), SnoopControl(), SnoopDeparser()) main;
