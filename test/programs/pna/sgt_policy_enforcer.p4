// Security-group policy at the host edge (Cisco TrustSec style): the
// source group comes from the Cisco metadata tag (CMD, EtherType 0x8909)
// when a trusted switch sent one, else from the source address; the
// destination group from the destination address. A group-to-group
// matrix with fixed safety rules first permits or denies. The tags in front
// of IPv4 (802.1Q, 802.1ad, CMD, in any order) are one header-union stack.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
typedef bit<32> ipv4_addr_t;
@p4runtime_translation("example.org/Sgt_t", 16)
type bit<16> Sgt_t;

enum bit<16> ether_type_t {
    IPV4 = 0x0800,
    CTAG = 0x8100,
    STAG = 0x88a8,
    CMD  = 0x8909
}

header ethernet_t { mac_t dst; mac_t src; ether_type_t ether_type; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; ether_type_t ether_type; }
// CMD: version 1, length 1 (in 8-byte units), one option of type 1 (SGT).
header cmd_t {
    bit<8> version; bit<8> length; bit<16> option; Sgt_t sgt; ether_type_t ether_type;
}
header_union tag_t { vlan_t vlan; cmd_t cmd; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> total_len;
    bit<16> ident; bit<3> flags; bit<13> frag_offset;
    bit<8> ttl; bit<8> protocol; bit<16> checksum;
    ipv4_addr_t src; ipv4_addr_t dst;
}
header ports_t { bit<16> sport; bit<16> dport; }

struct headers_t {
    ethernet_t eth;
    tag_t[3]   tags;
    ipv4_t     ipv4;
    ports_t    ports;
}

struct groups_t {
    Sgt_t src;
    Sgt_t dst;
}

struct meta_t {
    groups_t groups;
    bool     tagged_sgt;
    bit<16>  dport;
}

const Sgt_t UNKNOWN = (Sgt_t) 0;
const Sgt_t QUARANTINE = (Sgt_t) 999;
const PortId_t HOST_PORT = (PortId_t) 0;
const PortId_t UPLINK = (PortId_t) 1;

parser SgtParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.ether_type) {
            ether_type_t.CTAG: vlan;
            ether_type_t.STAG: vlan;
            ether_type_t.CMD:  cmd;
            ether_type_t.IPV4: ipv4;
            default: accept;
        }
    }
    state vlan {
        pkt.extract(hdr.tags.next.vlan);
        transition select(hdr.tags.last.vlan.ether_type) {
            ether_type_t.CTAG: vlan;
            ether_type_t.CMD:  cmd;
            ether_type_t.IPV4: ipv4;
            default: accept;
        }
    }
    state cmd {
        pkt.extract(hdr.tags.next.cmd);
        transition select(hdr.tags.last.cmd.ether_type) {
            ether_type_t.CTAG: vlan;
            ether_type_t.IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.frag_offset, hdr.ipv4.protocol) {
            (5, 0, 6):  ports;
            (5, 0, 17): ports;
            default: accept;
        }
    }
    state ports { pkt.extract(hdr.ports); transition accept; }
}

// The SGT of the first well-formed CMD tag, if any.
bool find_sgt(in tag_t[3] tags, out Sgt_t sgt) {
    sgt = UNKNOWN;
    if (tags[0].cmd.isValid() && tags[0].cmd.version == 1 && tags[0].cmd.option == 0x0001) {
        sgt = tags[0].cmd.sgt;
    } else if (tags[1].cmd.isValid() && tags[1].cmd.version == 1 && tags[1].cmd.option == 0x0001) {
        sgt = tags[1].cmd.sgt;
    } else if (tags[2].cmd.isValid() && tags[2].cmd.version == 1 && tags[2].cmd.option == 0x0001) {
        sgt = tags[2].cmd.sgt;
    }
    return sgt != UNKNOWN;
}

control GroupOf(in ipv4_addr_t addr, inout Sgt_t group)(bit<32> prefixes) {
    action set_group(Sgt_t g) { group = g; }
    table by_prefix {
        key = { addr : lpm @name("addr"); }
        actions = { set_group; NoAction; }
        default_action = NoAction();
        size = prefixes;
    }
    apply { by_prefix.apply(); }
}

control SgtControl(inout headers_t hdr, inout meta_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    GroupOf(16384) source_group;
    GroupOf(16384) dest_group;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) matrix_hits;

    action permit() { }
    action deny() { }
    action counted_permit() { matrix_hits.count(); }
    action counted_deny() { matrix_hits.count(); }

    // Fixed rules: quarantined hosts reach DNS and DHCP only; nothing
    // unknown reaches the management group (10).
    table safety {
        key = {
            meta.groups.src : ternary @name("src_sgt");
            meta.groups.dst : ternary @name("dst_sgt");
            meta.dport      : range @name("dport");
        }
        actions = { permit; deny; NoAction; }
        const default_action = NoAction();
        const entries = {
            (QUARANTINE, _, 53..53)              : permit();
            (QUARANTINE, _, 67..68)              : permit();
            (QUARANTINE, _, _)                   : deny();
            (UNKNOWN, (Sgt_t) 10, _)             : deny();
        }
    }
    table matrix {
        key = {
            meta.groups.src : exact @name("src_sgt");
            meta.groups.dst : exact @name("dst_sgt");
        }
        actions = { counted_permit; counted_deny; }
        const default_action = counted_permit();
        pna_direct_counter = matrix_hits;
        size = 65536;
    }

    apply {
        send_to_port(istd.input_port == HOST_PORT ? UPLINK : HOST_PORT);
        if (!hdr.ipv4.isValid()) {
            return;
        }
        meta.tagged_sgt = find_sgt(hdr.tags, meta.groups.src);
        if (!meta.tagged_sgt) {
            source_group.apply(hdr.ipv4.src, meta.groups.src);
        }
        meta.groups.dst = UNKNOWN;
        dest_group.apply(hdr.ipv4.dst, meta.groups.dst);
        meta.dport = hdr.ports.isValid() ? hdr.ports.dport : 0;
        bool denied;
        switch (safety.apply().action_run) {
            permit: { denied = false; }
            deny:   { denied = true; }
            default: {
                switch (matrix.apply().action_run) {
                    counted_deny: { denied = true; }
                    default:      { denied = false; }
                }
            }
        }
        if (denied) {
            drop_packet();
        } else if (istd.input_port != HOST_PORT && hdr.tags[0].cmd.isValid()) {
            // The host does not speak CMD: drop the outer tag before delivery.
            hdr.eth.ether_type = hdr.tags[0].cmd.ether_type;
            hdr.tags[0].cmd.setInvalid();
        }
    }
}

control SgtDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.tags);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(SgtParser(), SgtControl(), SgtDeparser()) main;
