// A private-VLAN bridge among the virtual functions of a NIC and its
// uplink trunk. Each primary VLAN has isolated and community secondary
// VLANs: an isolated port talks only to promiscuous ports (the gateway, the
// uplink), a community port also to the ports of its own community, and a
// promiscuous port to everyone. Frames arrive untagged from the virtual
// functions and with one or two tags (the provider's outer tag is
// stripped) from the trunk, which carries the secondary VLAN's id. The
// destination MAC is looked up in the primary VLAN; the pair of port kinds
// and whether the communities agree decide, by fixed rules, whether the
// frame may pass. A frame leaving by the trunk is tagged with the VLAN of
// its source's kind; unknown sources are copied to the learning agent.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_QINQ = 0x88a8;

#define MAX_TAGS 2

const MirrorSlotId_t LEARN_SLOT = (MirrorSlotId_t) 0;
const MirrorSessionId_t LEARN_AGENT = (MirrorSessionId_t) 1;

typedef bit<12> VlanId_t;
typedef bit<8>  Community_t;

enum bit<2> PortKind_t {
    PROMISCUOUS = 0,
    ISOLATED    = 1,
    COMMUNITY   = 2,
    TRUNK       = 3
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>   pcp;
    bit<1>   dei;
    VlanId_t vid;
    bit<16>  etherType;
}

struct headers_t {
    ethernet_t       ethernet;
    vlan_t[MAX_TAGS] tags;
}

struct endpoint_t {
    PortKind_t  kind;
    Community_t community;
}

struct metadata_t {
    VlanId_t   primary;
    VlanId_t   secondary;
    endpoint_t src;
    endpoint_t dst;
    PortId_t   outPort;
    bool       toTrunk;
}

parser PvlanParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_QINQ: parse_tag;
            ETHERTYPE_VLAN: parse_tag;
            default: accept;
        }
    }
    state parse_tag {
        pkt.extract(hdr.tags.next);
        transition select(hdr.tags.last.etherType) {
            ETHERTYPE_VLAN: parse_tag;
            default: accept;
        }
    }
}

// Puts a tag in front of the frame's payload, or rewrites the one there.
control Tag(inout headers_t hdr, in VlanId_t vid) {
    apply {
        if (!hdr.tags[0].isValid()) {
            hdr.tags.push_front(1);
            hdr.tags[0].setValid();
            hdr.tags[0].pcp = 0;
            hdr.tags[0].dei = 0;
            hdr.tags[0].etherType = hdr.ethernet.etherType;
            hdr.ethernet.etherType = ETHERTYPE_VLAN;
        }
        hdr.tags[0].vid = vid;
    }
}

control PvlanControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Tag() tag;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) refused;

    // --- The source: its port, or the secondary VLAN on the trunk ---------
    action source(VlanId_t primary, VlanId_t secondary, PortKind_t kind,
                  Community_t community) {
        meta.primary = primary;
        meta.secondary = secondary;
        meta.src = { kind, community };
    }
    action unknown_source() {
        drop_packet();
    }
    table port_source {
        key = { istd.input_port : exact @name("port"); }
        actions = { source; unknown_source; NoAction; }
        const default_action = unknown_source();
        size = 256;
    }
    // A frame from the trunk is told by its (inner) tag.
    table trunk_source {
        key = { meta.secondary : exact @name("vid"); }
        actions = { source; unknown_source; }
        const default_action = unknown_source();
        size = 4096;
    }

    // --- The destination, within the primary VLAN --------------------------
    action station(PortId_t port, PortKind_t kind, Community_t community) {
        meta.outPort = port;
        meta.dst = { kind, community };
        meta.toTrunk = kind == PortKind_t.TRUNK;
    }
    // Unknown destinations and broadcasts go up the trunk, as from a
    // promiscuous port's point of view.
    action flood(PortId_t trunk) {
        meta.outPort = trunk;
        meta.dst = { PortKind_t.TRUNK, 0 };
        meta.toTrunk = true;
    }
    table stations {
        key = {
            meta.primary           : exact @name("vlan");
            hdr.ethernet.dstAddr   : exact @name("dmac");
        }
        actions = { station; flood; }
        default_action = flood((PortId_t) 0);
        size = 32768;
    }
    table known_sources {
        key = {
            meta.primary           : exact @name("vlan");
            hdr.ethernet.srcAddr   : exact @name("smac");
        }
        actions = { NoAction; }
        const default_action = NoAction();
        size = 32768;
    }

    // --- Who may talk to whom ----------------------------------------------
    action allow() {}
    action refuse() {
        refused.count();
        drop_packet();
    }
    table rules {
        key = {
            meta.src.kind  : exact @name("src_kind");
            meta.dst.kind  : exact @name("dst_kind");
            meta.src.community == meta.dst.community : exact @name("same");
        }
        actions = { allow; refuse; }
        const default_action = refuse();
        pna_direct_counter = refused;
        const entries = {
            (PortKind_t.PROMISCUOUS, PortKind_t.PROMISCUOUS, false) : allow();
            (PortKind_t.PROMISCUOUS, PortKind_t.PROMISCUOUS, true)  : allow();
            (PortKind_t.PROMISCUOUS, PortKind_t.ISOLATED, false)    : allow();
            (PortKind_t.PROMISCUOUS, PortKind_t.ISOLATED, true)     : allow();
            (PortKind_t.PROMISCUOUS, PortKind_t.COMMUNITY, false)   : allow();
            (PortKind_t.PROMISCUOUS, PortKind_t.COMMUNITY, true)    : allow();
            (PortKind_t.PROMISCUOUS, PortKind_t.TRUNK, false)       : allow();
            (PortKind_t.PROMISCUOUS, PortKind_t.TRUNK, true)        : allow();
            (PortKind_t.ISOLATED, PortKind_t.PROMISCUOUS, false)    : allow();
            (PortKind_t.ISOLATED, PortKind_t.PROMISCUOUS, true)     : allow();
            (PortKind_t.ISOLATED, PortKind_t.TRUNK, false)          : allow();
            (PortKind_t.ISOLATED, PortKind_t.TRUNK, true)           : allow();
            (PortKind_t.COMMUNITY, PortKind_t.PROMISCUOUS, false)   : allow();
            (PortKind_t.COMMUNITY, PortKind_t.PROMISCUOUS, true)    : allow();
            (PortKind_t.COMMUNITY, PortKind_t.COMMUNITY, true)      : allow();
            (PortKind_t.COMMUNITY, PortKind_t.TRUNK, false)         : allow();
            (PortKind_t.COMMUNITY, PortKind_t.TRUNK, true)          : allow();
        }
        size = 32;
    }

    apply {
        switch (port_source.apply().action_run) {
            unknown_source: { return; }
            NoAction: {
                // The trunk: the provider's tag (if any) goes, the
                // secondary VLAN is the inner one.
                if (hdr.tags[1].isValid()) {
                    meta.secondary = hdr.tags[1].vid;
                    hdr.tags.pop_front(1);
                    hdr.ethernet.etherType = ETHERTYPE_VLAN;
                } else if (hdr.tags[0].isValid()) {
                    meta.secondary = hdr.tags[0].vid;
                } else {
                    drop_packet();
                    return;
                }
                switch (trunk_source.apply().action_run) {
                    unknown_source: { return; }
                    source: {}
                }
            }
            default: {}
        }
        if (!known_sources.apply().hit) {
            mirror_packet(LEARN_SLOT, LEARN_AGENT);
        }
        stations.apply();
        // A frame never goes back where it came from.
        if (meta.outPort == istd.input_port) {
            drop_packet();
            return;
        }
        switch (rules.apply().action_run) {
            refuse: { return; }
            allow: {}
        }
        send_to_port(meta.outPort);
        if (meta.toTrunk) {
            // Promiscuous ports send on the primary VLAN itself.
            tag.apply(hdr, meta.src.kind == PortKind_t.PROMISCUOUS ? meta.primary
                                                                   : meta.secondary);
        } else if (hdr.tags[0].isValid()) {
            // Virtual functions get their frames untagged.
            hdr.ethernet.etherType = hdr.tags[0].etherType;
            hdr.tags.pop_front(1);
        }
    }
}

control PvlanDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.tags);
    }
}

PNA_NIC(PvlanParser(), PvlanControl(), PvlanDeparser()) main;
