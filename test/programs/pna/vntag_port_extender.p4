// A VN-Tag port extender on the PNA NIC: the NIC stands between the host's
// virtual interfaces and a controlling bridge that switches everything.
// A frame from a virtual interface gets a VN-Tag naming its source VIF and
// goes up the uplink; the bridge decides. A tagged frame from the bridge
// is delivered to the VIF it names, untagged; a tag with the pointer bit
// names a multicast list instead, which the host replicates. A frame the
// bridge sends back to the VIF it came from (the looped bit set and the
// source VIF ours) is dropped, as the extender must. Untagged frames from
// the bridge and frames from unknown ports are dropped and counted.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VNTAG = 0x8926;

typedef bit<12> Vif_t;
typedef bit<14> DestVif_t;

enum bit<2> Role_t {
    NONE   = 0,
    VIF    = 1,
    UPLINK = 2
}

const PortId_t REPLICATION_QUEUE = (PortId_t) 32w0;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vntag_t {
    bit<1>    direction;
    bit<1>    pointer;
    DestVif_t destVif;
    bit<1>    looped;
    bit<1>    reserved;
    bit<2>    version;
    Vif_t     sourceVif;
    bit<16>   etherType;
}

struct headers_t {
    ethernet_t ethernet;
    vntag_t    vntag;
}

struct metadata_t {
    Role_t role;
    Vif_t  vif;
}

parser ExtenderParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                      in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VNTAG: parse_vntag;
            default: accept;
        }
    }
    state parse_vntag {
        pkt.extract(hdr.vntag);
        transition accept;
    }
}

// Frames coming down from the controlling bridge.
control Downstream(inout headers_t hdr, out bool deliver) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) vif_traffic;

    action to_vif(PortId_t port) {
        vif_traffic.count();
        send_to_port(port);
    }
    table vifs {
        key = { hdr.vntag.destVif : exact @name("dest_vif"); }
        actions = { to_vif; NoAction; }
        default_action = NoAction();
        pna_direct_counter = vif_traffic;
        size = 4096;
    }

    action to_list(bit<16> group) {
        // The host's replication takes the list id in place of the tag.
        hdr.vntag.destVif = (DestVif_t)group;
        send_to_port(REPLICATION_QUEUE);
    }
    table lists {
        key = { hdr.vntag.destVif : exact @name("list"); }
        actions = { to_list; NoAction; }
        default_action = NoAction();
        size = 1024;
    }

    table own_vifs {
        key = { hdr.vntag.sourceVif : exact @name("vif"); }
        actions = { NoAction; }
        default_action = NoAction();
        size = 4096;
    }

    apply {
        deliver = false;
        if (hdr.vntag.looped == 1 && own_vifs.apply().hit) {
            return;
        }
        if (hdr.vntag.pointer == 1) {
            // Multicast: replicated on the host, tag and all.
            deliver = lists.apply().hit;
        } else if (vifs.apply().hit) {
            hdr.ethernet.etherType = hdr.vntag.etherType;
            hdr.vntag.setInvalid();
            deliver = true;
        }
    }
}

control ExtenderControl(inout headers_t hdr, inout metadata_t meta,
                        in pna_main_input_metadata_t istd,
                        inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, Role_t>(4, PNA_CounterType_t.PACKETS) refused;
    Downstream() downstream;
    PortId_t uplink_port = (PortId_t)32w0;

    action port_role(Role_t role, Vif_t vif, PortId_t uplink) {
        meta.role = role;
        meta.vif = vif;
        uplink_port = uplink;
    }
    table ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { port_role; }
        default_action = port_role(Role_t.NONE, 0, (PortId_t)32w0);
        size = 512;
    }

    action tag_upstream() {
        hdr.vntag.setValid();
        hdr.vntag.direction = 0;
        hdr.vntag.pointer = 0;
        hdr.vntag.destVif = 0;
        hdr.vntag.looped = 0;
        hdr.vntag.reserved = 0;
        hdr.vntag.version = 0;
        hdr.vntag.sourceVif = meta.vif;
        hdr.vntag.etherType = hdr.ethernet.etherType;
        hdr.ethernet.etherType = ETHERTYPE_VNTAG;
        send_to_port(uplink_port);
    }

    apply {
        ports.apply();
        bool ok = false;
        if (meta.role == Role_t.VIF) {
            // A VIF may not send tags of its own.
            if (!hdr.vntag.isValid()) {
                tag_upstream();
                ok = true;
            }
        } else if (meta.role == Role_t.UPLINK) {
            if (hdr.vntag.isValid() && hdr.vntag.direction == 1) {
                downstream.apply(hdr, ok);
            }
        }
        if (!ok) {
            refused.count(meta.role);
            drop_packet();
        }
    }
}

control ExtenderDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                         in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vntag);
    }
}

PNA_NIC(ExtenderParser(), ExtenderControl(), ExtenderDeparser()) main;
