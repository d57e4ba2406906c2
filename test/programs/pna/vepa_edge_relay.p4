// The edge relay of a server NIC in VEPA mode (802.1Qbg): the virtual
// machines' vports never talk to each other inside the NIC. A frame from a
// VM goes to the uplink with the S-tag of the VM's S-channel pushed in
// front of its own tags, and the adjacent bridge switches it (sending it
// back down, "reflective relay", when the destination is a VM of the same
// server). Frames from the bridge carry the S-tag of the channel they are
// for: it is popped and the frame delivered to the VM that owns the
// destination MAC on that channel. A broadcast or multicast frame that the
// bridge reflected goes to the channel's default VM, unless the VM sent
// it itself (its own source MAC is on that vport): a VM must not hear its
// own floods. Frames of a channel the NIC does not know, and frames with no
// S-tag, go to the host's management vport.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_SVLAN = 0x88a8;
const bit<16> ETHERTYPE_CVLAN = 0x8100;
const PortId_t UPLINK_PORT = (PortId_t)32w0;
const PortId_t MGMT_VPORT = (PortId_t)32w0x100;
#define TAGS 3

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
}

// A tag: its own type (TPID) and what follows it. The frame's EtherType
// is the last tag's nextType, or stands alone without tags.
header vlan_tag_t {
    bit<16> tpid;
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
}

header ethertype_t {
    bit<16> etherType;
}

struct headers_t {
    ethernet_t       ethernet;
    vlan_tag_t[TAGS] tags;
    ethertype_t      ethertype;
}

struct metadata_t {
    bool from_vm;
}

parser RelayParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition parse_tags;
    }
    state parse_tags {
        transition select(pkt.lookahead<bit<16>>()) {
            ETHERTYPE_SVLAN: parse_tag;
            ETHERTYPE_CVLAN: parse_tag;
            default: parse_ethertype;
        }
    }
    state parse_tag {
        pkt.extract(hdr.tags.next);
        transition parse_tags;
    }
    state parse_ethertype {
        pkt.extract(hdr.ethertype);
        transition accept;
    }
}

control RelayControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) channel_up;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) channel_down;

    PortId_t source_vport = MGMT_VPORT;
    PortId_t flood_vport = MGMT_VPORT;

    action to_mgmt() {
        send_to_port(MGMT_VPORT);
    }

    // Up: push the S-tag of the vport's channel.
    action s_channel(bit<12> svid, bit<3> pcp) {
        hdr.tags.push_front(1);
        hdr.tags[0].setValid();
        hdr.tags[0].tpid = ETHERTYPE_SVLAN;
        hdr.tags[0].pcp = pcp;
        hdr.tags[0].dei = 0;
        hdr.tags[0].vid = svid;
        send_to_port(UPLINK_PORT);
    }
    table vm_channels {
        key = { istd.input_port : exact @name("vport"); }
        actions = { s_channel; to_mgmt; }
        const default_action = to_mgmt();
        pna_direct_counter = channel_up;
        size = 256;
    }

    // Down: the VM of the destination on the channel.
    action deliver(PortId_t vport) {
        hdr.tags.pop_front(1);
        send_to_port(vport);
    }
    table vm_macs {
        key = {
            hdr.tags[0].vid      : exact @name("svid");
            hdr.ethernet.dstAddr : exact @name("dst");
        }
        actions = { deliver; NoAction; }
        default_action = NoAction();
        pna_direct_counter = channel_down;
        size = 4096;
    }

    // Which vport a source MAC of the channel belongs to, and the vport
    // that gets the channel's floods.
    action owned_by(PortId_t vport) {
        source_vport = vport;
    }
    table source_owner {
        key = {
            hdr.tags[0].vid      : exact @name("svid");
            hdr.ethernet.srcAddr : exact @name("src");
        }
        actions = { owned_by; NoAction; }
        default_action = NoAction();
        size = 4096;
    }
    action flood_to(PortId_t vport) {
        flood_vport = vport;
    }
    table channel_floods {
        key = { hdr.tags[0].vid : exact @name("svid"); }
        actions = { flood_to; to_mgmt; }
        const default_action = to_mgmt();
        size = 256;
    }

    apply {
        if (istd.input_port != UPLINK_PORT) {
            // A full stack cannot take the S-tag.
            if (hdr.tags[TAGS - 1].isValid()) {
                drop_packet();
            } else {
                vm_channels.apply();
            }
            return;
        }
        if (!hdr.tags[0].isValid() || hdr.tags[0].tpid != ETHERTYPE_SVLAN) {
            to_mgmt();
            return;
        }
        if (hdr.ethernet.dstAddr[40:40] == 0) {
            if (vm_macs.apply().miss) {
                to_mgmt();
            }
            return;
        }
        source_owner.apply();
        switch (channel_floods.apply().action_run) {
            flood_to: {
                if (source_vport == flood_vport) {
                    drop_packet();
                } else {
                    deliver(flood_vport);
                }
            }
            default: { }
        }
    }
}

control RelayDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.tags);
        pkt.emit(hdr.ethertype);
    }
}

PNA_NIC(RelayParser(), RelayControl(), RelayDeparser()) main;
