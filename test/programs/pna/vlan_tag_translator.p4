// VLAN translation at a NIC that sits between a provider's access network
// and its tenants' virtual machines. On the wire a frame carries one outer
// tag of one of three kinds, held in a header union: a customer tag
// (0x8100), a service tag (0x88a8) or an E-tag of a port extender (0x893f,
// six bytes, naming the extended port). The tag's kind and value map to
// the tenant's VM port and its inner VLAN: the outer tag is rewritten into
// a plain customer tag with the VM's VLAN on the way to the host, and the
// VM's tag is turned back into the tag kind its attachment uses on the way
// out. The priority bits survive both ways, and a per-attachment priority
// map can override them.
#include <core.p4>
#include <pna.p4>

const bit<16> TPID_CTAG = 0x8100;
const bit<16> TPID_STAG = 0x88a8;
const bit<16> TPID_ETAG = 0x893f;

const PortId_t HOST_CPU = (PortId_t) 32w0xfffffffd;

// The NIC numbers its network ports first; every higher port is a vport of
// the host.
const PortIdUint_t NET_PORTS = 4;

bool from_network(in PortId_t port) {
    return (PortIdUint_t) port < NET_PORTS;
}

enum bit<2> TagKind {
    NONE = 0,
    CTAG = 1,
    STAG = 2,
    ETAG = 3
}

header ethernet_t {
    bit<48> dst;
    bit<48> src;
}

header tpid_t {
    bit<16> tpid;
}

header ctag_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
}

header stag_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
}

// 802.1BR E-tag after its TPID: the extended port is base and extension.
header etag_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> ingressEcid;
    bit<2>  reserved;
    bit<2>  grp;
    bit<12> ecidBase;
    bit<8>  ingressEcidExt;
    bit<8>  ecidExt;
}

header_union tag_u {
    ctag_t ctag;
    stag_t stag;
    etag_t etag;
}

header ethertype_t {
    bit<16> etherType;
}

struct headers_t {
    ethernet_t  ethernet;
    tpid_t      tpid;
    tag_u       tag;
    ethertype_t etherType;
}

struct attachment_t {
    TagKind kind;
    bit<20> id;
    bit<3>  pcp;
    bit<1>  dei;
}

struct metadata_t {
    attachment_t att;
    bit<12>      vmVlan;
    bool         toHost;
}

parser TagParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.toHost = from_network(istd.input_port);
        pkt.extract(hdr.ethernet);
        transition select(pkt.lookahead<bit<16>>()) {
            TPID_CTAG: tagged;
            TPID_STAG: tagged;
            TPID_ETAG: tagged;
            default: untagged;
        }
    }
    state tagged {
        pkt.extract(hdr.tpid);
        transition select(hdr.tpid.tpid) {
            TPID_CTAG: parse_ctag;
            TPID_STAG: parse_stag;
            TPID_ETAG: parse_etag;
        }
    }
    state parse_ctag {
        pkt.extract(hdr.tag.ctag);
        transition untagged;
    }
    state parse_stag {
        pkt.extract(hdr.tag.stag);
        transition untagged;
    }
    state parse_etag {
        pkt.extract(hdr.tag.etag);
        transition untagged;
    }
    state untagged {
        pkt.extract(hdr.etherType);
        transition accept;
    }
}

// Reads the attachment of a frame from whichever tag it carries.
void read_tag(in tag_u tag, out attachment_t att) {
    att.kind = TagKind.NONE;
    att.id = 0;
    att.pcp = 0;
    att.dei = 0;
    if (tag.ctag.isValid()) {
        att = { TagKind.CTAG, (bit<20>) tag.ctag.vid, tag.ctag.pcp, tag.ctag.dei };
    } else if (tag.stag.isValid()) {
        att = { TagKind.STAG, (bit<20>) tag.stag.vid, tag.stag.pcp, tag.stag.dei };
    } else if (tag.etag.isValid()) {
        att.kind = TagKind.ETAG;
        att.id = tag.etag.ecidExt ++ tag.etag.ecidBase;
        att.pcp = tag.etag.pcp;
        att.dei = tag.etag.dei;
    }
}

// Writes the tag an attachment uses, replacing the one the union holds.
void write_tag(inout headers_t hdr, in attachment_t att) {
    hdr.tpid.setValid();
    if (att.kind == TagKind.STAG) {
        hdr.tag.stag.setValid();
        hdr.tag.stag = { att.pcp, att.dei, att.id[11:0] };
        hdr.tpid.tpid = TPID_STAG;
    } else if (att.kind == TagKind.ETAG) {
        hdr.tag.etag.setValid();
        hdr.tag.etag = { att.pcp, att.dei, 0, 0, 0, att.id[11:0], 0, att.id[19:12] };
        hdr.tpid.tpid = TPID_ETAG;
    } else {
        hdr.tag.ctag.setValid();
        hdr.tag.ctag = { att.pcp, att.dei, att.id[11:0] };
        hdr.tpid.tpid = TPID_CTAG;
    }
}

control TagControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) toVmHits;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) toWireHits;

    action to_vm(PortId_t vmPort, bit<12> vmVlan) {
        toVmHits.count();
        meta.vmVlan = vmVlan;
        send_to_port(vmPort);
    }
    action unknown_attachment() {
        toVmHits.count();
        send_to_port(HOST_CPU);
    }
    table ingress_xlate {
        key = {
            meta.att.kind : exact @name("kind");
            meta.att.id   : exact @name("id");
        }
        actions = { to_vm; unknown_attachment; }
        const default_action = unknown_attachment();
        pna_direct_counter = toVmHits;
        size = 16384;
    }

    action to_wire(TagKind kind, bit<20> id, PortId_t uplink) {
        toWireHits.count();
        meta.att.kind = kind;
        meta.att.id = id;
        send_to_port(uplink);
    }
    action untagged_out(PortId_t uplink) {
        toWireHits.count();
        meta.att.kind = TagKind.NONE;
        send_to_port(uplink);
    }
    table egress_xlate {
        key = {
            istd.input_port : exact @name("vm_port");
            meta.vmVlan     : exact @name("vm_vlan");
        }
        actions = { to_wire; untagged_out; }
        const default_action = untagged_out((PortId_t) 32w0);
        pna_direct_counter = toWireHits;
        size = 16384;
    }

    action set_pcp(bit<3> pcp) {
        meta.att.pcp = pcp;
    }
    table pcp_map {
        key = {
            meta.att.kind : exact @name("kind");
            meta.att.pcp  : exact @name("pcp");
            meta.att.id   : ternary @name("id");
        }
        actions = { set_pcp; NoAction; }
        const default_action = NoAction();
        size = 256;
    }

    apply {
        read_tag(hdr.tag, meta.att);
        if (meta.toHost) {
            if (meta.att.kind == TagKind.NONE) {
                send_to_port(HOST_CPU);
                return;
            }
            ingress_xlate.apply();
        } else {
            bit<3> pcp = meta.att.pcp;
            meta.vmVlan = hdr.tag.ctag.isValid() ? hdr.tag.ctag.vid : 12w0;
            switch (egress_xlate.apply().action_run) {
                untagged_out: {
                    hdr.tpid.setInvalid();
                    hdr.tag.ctag.setInvalid();
                    hdr.tag.stag.setInvalid();
                    hdr.tag.etag.setInvalid();
                }
                to_wire: {
                    meta.att.pcp = pcp;
                }
            }
        }
        if (meta.att.kind == TagKind.NONE) {
            return;
        }
        pcp_map.apply();
        if (meta.toHost) {
            attachment_t vm = { TagKind.CTAG, (bit<20>) meta.vmVlan, meta.att.pcp, 0 };
            write_tag(hdr, vm);
        } else {
            write_tag(hdr, meta.att);
        }
    }
}

control TagDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.tpid);
        pkt.emit(hdr.tag);
        pkt.emit(hdr.etherType);
    }
}

PNA_NIC(TagParser(), TagControl(), TagDeparser()) main;
