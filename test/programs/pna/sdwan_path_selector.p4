// The path selector of an SD-WAN branch appliance's NIC. Applications are
// told apart by their DSCP and destination port; each application class
// has a preferred and a backup WAN link. The health of each link (loss
// and latency over a threshold) is written by the controller's probes
// into a register; a sub-control, made once for each link set with the
// number of links it has as a constructor argument, picks the first
// healthy link and falls back to a hash over the healthy ones of a
// selector table when both are down. The packet leaves with the link's
// source MAC and VLAN tag pushed.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
typedef bit<4> LinkId_t;

enum bit<8> AppClass_t { BULK = 0, BUSINESS = 1, REALTIME = 2, CONTROL = 3 }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<6> dscp; bit<2> ecn; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
header l4_t { bit<16> srcPort; bit<16> dstPort; }
struct headers_t { ethernet_t ethernet; vlan_t vlan; ipv4_t ipv4; l4_t l4; }
struct metadata_t {
    AppClass_t app;
    LinkId_t   preferred;
    LinkId_t   backup;
    LinkId_t   link;
    bit<16>    l4dst;
}

parser WanParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.protocol) {
            6: parse_l4;
            17: parse_l4;
            default: accept;
        }
    }
    state parse_l4 {
        pkt.extract(hdr.l4);
        meta.l4dst = hdr.l4.dstPort;
        transition accept;
    }
}

// Picks a healthy link: the preferred one, else the backup, else one of
// the healthy links by a hash (the selector's members).
control PathPick(in headers_t hdr, inout metadata_t meta)(bit<32> links) {
    Register<bit<1>, LinkId_t>(links) link_down;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 64, 10) healthy_links;

    action use(LinkId_t link) { meta.link = link; }
    table spread {
        key = {
            meta.app        : exact @name("app");
            hdr.ipv4.src    : selector;
            hdr.ipv4.dst    : selector;
            meta.l4dst      : selector;
        }
        actions = { use; }
        pna_implementation = healthy_links;
        size = 64;
    }

    apply {
        if (link_down.read(meta.preferred) == 0) {
            meta.link = meta.preferred;
        } else if (link_down.read(meta.backup) == 0) {
            meta.link = meta.backup;
        } else {
            spread.apply();
        }
    }
}

control WanControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    PathPick(8) pick;

    action app(AppClass_t class, LinkId_t preferred, LinkId_t backup) {
        meta.app = class;
        meta.preferred = preferred;
        meta.backup = backup;
    }
    table applications {
        key = {
            hdr.ipv4.dscp : ternary @name("dscp");
            meta.l4dst    : range @name("dport");
            hdr.ipv4.dst  : lpm @name("dst");
        }
        actions = { app; }
        const default_action = app(AppClass_t.BULK, 0, 1);
        size = 512;
    }

    action uplink(PortId_t port, bit<48> src, bit<12> vid) {
        hdr.vlan.setValid();
        hdr.vlan.pcp = 0;
        hdr.vlan.dei = 0;
        hdr.vlan.vid = vid;
        hdr.vlan.etherType = hdr.ethernet.etherType;
        hdr.ethernet.etherType = ETHERTYPE_VLAN;
        hdr.ethernet.src = src;
        send_to_port(port);
    }
    action no_link() { drop_packet(); }
    table links {
        key = { meta.link : exact @name("link"); }
        actions = { uplink; no_link; }
        const default_action = no_link();
        size = 16;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            drop_packet();
            return;
        }
        applications.apply();
        pick.apply(hdr, meta);
        links.apply();
        if (meta.app == AppClass_t.REALTIME) {
            hdr.vlan.pcp = 5;
        }
    }
}

control WanDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(WanParser(), WanControl(), WanDeparser()) main;
