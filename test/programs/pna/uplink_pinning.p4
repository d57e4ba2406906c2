// A NIC between one uplink and the host's virtual ports, built from parts
// that the package instantiation configures: the uplink port, the CPU
// interface and the ACL stage are constructor arguments, so one source
// serves NICs cabled differently. Packets from the uplink are switched to a
// host vport by destination MAC (unknown ones go to the CPU); packets from
// the host go out of the uplink, VLAN-tagged with the vport's VLAN. The ACL
// stage, given its own default verdict, runs first in both directions, and
// packets the parser could not read go to the CPU untouched.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_IPV4 = 0x0800;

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

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    ipv4_t     ipv4;
}

struct metadata_t {
    bool    fromUplink;
    bool    deny;
    bit<12> vid;
}

parser UplinkParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd)(PortId_t uplink) {
    state start {
        meta.fromUplink = istd.input_port == uplink;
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
        transition accept;
    }
}

control Stage(inout headers_t hdr, inout metadata_t meta);

// Addresses and protocols the operator lists; the rest get the verdict the
// instantiation gives.
control Acl(inout headers_t hdr, inout metadata_t meta)(bool denyByDefault) {
    action permit() { meta.deny = false; }
    action deny() { meta.deny = true; }
    action fallback() { meta.deny = denyByDefault; }
    table acl {
        key = {
            meta.fromUplink     : exact;
            hdr.ipv4.isValid()  : exact @name("ipv4_valid");
            hdr.ipv4.srcAddr    : ternary;
            hdr.ipv4.protocol   : ternary;
        }
        actions = { permit; deny; @defaultonly fallback; }
        const default_action = fallback();
        size = 256;
    }
    apply { acl.apply(); }
}

control UplinkControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd)
                     (PortId_t uplink, InterfaceId_t cpu, Stage aclStage) {
    action to_cpu() {
        send_to_port((PortId_t) (InterfaceIdUint_t) cpu);
    }
    action to_vport(PortId_t vport) {
        send_to_port(vport);
    }
    table host_mac {
        key = { hdr.ethernet.dstAddr : exact; }
        actions = { to_vport; @defaultonly to_cpu; }
        const default_action = to_cpu();
        size = 1024;
    }
    action tag(bit<12> vid, ClassOfService_t cos) {
        meta.vid = vid;
        ostd.class_of_service = cos;
    }
    table vport_vlan {
        key = { istd.input_port : exact; }
        actions = { tag; NoAction; }
        const default_action = NoAction();
        size = 256;
    }
    apply {
        if (istd.parser_error != error.NoError) {
            to_cpu();
            exit;
        }
        aclStage.apply(hdr, meta);
        if (meta.deny) {
            to_cpu();
            exit;
        }
        if (meta.fromUplink) {
            // Host vports receive untagged frames.
            if (hdr.vlan.isValid()) {
                hdr.ethernet.etherType = hdr.vlan.etherType;
                hdr.vlan.setInvalid();
            }
            host_mac.apply();
        } else {
            if (vport_vlan.apply().hit && !hdr.vlan.isValid()) {
                hdr.vlan.setValid();
                hdr.vlan.pcp = 0;
                hdr.vlan.dei = 0;
                hdr.vlan.vid = meta.vid;
                hdr.vlan.etherType = hdr.ethernet.etherType;
                hdr.ethernet.etherType = ETHERTYPE_VLAN;
            }
            send_to_port(uplink);
        }
    }
}

control UplinkDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(UplinkParser((PortId_t) 32w0),
        UplinkControl((PortId_t) 32w0, PNA_PORT_CPU, Acl(true)),
        UplinkDeparser()) main;
