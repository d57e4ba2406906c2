// The data-plane half of a virtual router redundancy offload. The host runs
// the election; the NIC keeps, per VLAN and virtual router id, whether this
// box is the master (a register the host writes through the control plane
// and the NIC lowers on its own). While master it accepts frames to the
// virtual MAC and answers ARP requests for the virtual addresses in place;
// while backup it refuses them so that only one router forwards. Received
// advertisements are compared with our own priority: a better one demotes
// us at once and goes to the host, a resigning master (priority 0) wakes
// the host to take over, anything else is counted and dropped. A fixed
// table with ranges and masks sorts the advertised priorities.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_ARP = 0x0806;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_VRRP = 112;
const bit<32> VRRP_GROUP = 0xe0000012;
const bit<40> VMAC_PREFIX = 0x00005e0001;
const bit<16> ARP_REQUEST = 1;
const bit<16> ARP_REPLY = 2;
const bit<8>  PRIORITY_OWNER = 255;
const bit<8>  PRIORITY_RESIGN = 0;
const PortId_t HOST_PORT = (PortId_t) 32w0;
const bit<32> GROUPS = 4096;

enum bit<2> vr_state_t {
    INIT   = 0,
    BACKUP = 1,
    MASTER = 2
}

enum frame_t { OTHER, ADVERT, ARP, VMAC }

// What a received advertisement asks of us.
enum bit<8> advert_t {
    IGNORE   = 0,
    DEMOTE   = 1,
    TAKEOVER = 2,
    MALFORMED = 3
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

header arp_t {
    bit<16> htype;
    bit<16> ptype;
    bit<8>  hlen;
    bit<8>  plen;
    bit<16> oper;
    bit<48> sha;
    bit<32> spa;
    bit<48> tha;
    bit<32> tpa;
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

header vrrp_t {
    bit<4>  version;
    bit<4>  type;
    bit<8>  vrid;
    bit<8>  priority;
    bit<8>  addrCount;
    bit<4>  reserved;
    bit<12> maxAdvInterval;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    arp_t      arp;
    ipv4_t     ipv4;
    vrrp_t     vrrp;
}

struct meta_t {
    bit<12>  vid;
    bit<8>   vrid;
    bit<16>  group;
    bit<8>   our_priority;
    bit<32>  our_address;
    vr_state_t state;
}

parser VrrpParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_ARP: parse_arp;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.vid = hdr.vlan.vid;
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_ARP: parse_arp;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_arp {
        pkt.extract(hdr.arp);
        transition accept;
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.protocol, hdr.ipv4.ihl) {
            (PROTO_VRRP, 4w5): parse_vrrp;
            default: accept;
        }
    }
    state parse_vrrp {
        pkt.extract(hdr.vrrp);
        transition accept;
    }
}

// Whether the sender of an advertisement wins the election against us:
// the higher priority wins, and on a tie the higher primary address.
advert_t judge(in bit<8> theirs, in bit<32> their_address,
               in bit<8> ours, in bit<32> our_address) {
    if (theirs > ours) {
        return advert_t.DEMOTE;
    } else if (theirs == ours && their_address > our_address) {
        return advert_t.DEMOTE;
    } else {
        return advert_t.IGNORE;
    }
}

// Counts into cells of one instance; the index type follows the caller.
control Tally<I>(in I index)(bit<32> cells) {
    Counter<bit<64>, I>(cells, PNA_CounterType_t.PACKETS_AND_BYTES) cells_of;
    apply {
        cells_of.count(index);
    }
}

// Sorts advertised priorities into what the protocol fixes and what needs
// a comparison with ours.
control PriorityClass(in bit<8> priority, out advert_t verdict, out bool compare) {
    action fixed(advert_t v) {
        verdict = v;
        compare = false;
    }
    action compared() {
        verdict = advert_t.IGNORE;
        compare = true;
    }
    table classes {
        key = { priority : range @name("priority"); }
        actions = { fixed; compared; }
        const entries = {
            PRIORITY_RESIGN           : fixed(advert_t.TAKEOVER);
            PRIORITY_OWNER            : fixed(advert_t.DEMOTE);
            8w1 .. 8w254              : compared();
        }
        const default_action = compared();
    }
    apply {
        classes.apply();
    }
}

// Answers an ARP request for a virtual address with the virtual MAC,
// back out of the port it came in on.
control ArpResponder(inout headers_t hdr, in bit<48> vmac, in PortId_t port) {
    apply {
        hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = vmac;
        hdr.arp.oper = ARP_REPLY;
        hdr.arp.tha = hdr.arp.sha;
        hdr.arp.sha = vmac;
        bit<32> asked = hdr.arp.tpa;
        hdr.arp.tpa = hdr.arp.spa;
        hdr.arp.spa = asked;
        send_to_port(port);
    }
}

control VrrpControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<2>, bit<16>>(GROUPS) vr_state;
    Tally<bit<8>>(4) adverts;
    Tally<bit<16>>(GROUPS) owned_traffic;
    PriorityClass() classify;
    ArpResponder() arp_responder;

    advert_t verdict = advert_t.IGNORE;
    bool compare = false;

    action router(bit<16> group, bit<8> priority, bit<32> address) {
        meta.group = group;
        meta.our_priority = priority;
        meta.our_address = address;
    }
    action not_ours() {
        meta.group = 0;
    }
    // The virtual routers we take part in, by VLAN and router id.
    table virtual_routers {
        key = {
            meta.vid  : exact @name("vid");
            meta.vrid : exact @name("vrid");
        }
        actions = { router; not_ours; }
        const default_action = not_ours();
        size = GROUPS;
    }

    // The virtual addresses of each router, for ARP.
    action virtual_address(bit<8> vrid) {
        meta.vrid = vrid;
    }
    table virtual_addresses {
        key = {
            meta.vid       : exact @name("vid");
            hdr.arp.tpa    : exact @name("address");
        }
        actions = { virtual_address; NoAction; }
        default_action = NoAction();
        size = GROUPS;
    }

    action to_host() {
        send_to_port(HOST_PORT);
    }
    action refuse() {
        drop_packet();
    }

    apply {
        // First what the frame is about and which router id it names; the
        // router itself is looked up once for all three kinds.
        frame_t kind = frame_t.OTHER;
        if (hdr.vrrp.isValid()) {
            // Advertisements come only from the link itself, to the group.
            if (hdr.ipv4.ttl != 255 || hdr.ipv4.dstAddr != VRRP_GROUP
                    || hdr.vrrp.version != 3 || hdr.vrrp.type != 1) {
                adverts.apply((bit<8>) advert_t.MALFORMED);
                refuse();
                exit;
            }
            meta.vrid = hdr.vrrp.vrid;
            kind = frame_t.ADVERT;
        } else if (hdr.arp.isValid()) {
            if (hdr.arp.oper == ARP_REQUEST && virtual_addresses.apply().hit) {
                kind = frame_t.ARP;
            }
        } else if (hdr.ethernet.dstAddr[47:8] == VMAC_PREFIX) {
            meta.vrid = hdr.ethernet.dstAddr[7:0];
            kind = frame_t.VMAC;
        }

        if (kind == frame_t.OTHER || !virtual_routers.apply().hit) {
            to_host();
            exit;
        }
        meta.state = (vr_state_t) vr_state.read(meta.group);

        if (kind == frame_t.ADVERT) {
            classify.apply(hdr.vrrp.priority, verdict, compare);
            if (compare) {
                verdict = judge(hdr.vrrp.priority, hdr.ipv4.srcAddr,
                                meta.our_priority, meta.our_address);
            }
            if (verdict == advert_t.DEMOTE && meta.state == vr_state_t.MASTER) {
                vr_state.write(meta.group, (bit<2>) vr_state_t.BACKUP);
                to_host();
            } else if (verdict == advert_t.TAKEOVER && meta.state == vr_state_t.BACKUP) {
                to_host();
            } else {
                refuse();
            }
            adverts.apply((bit<8>) verdict);
        } else if (kind == frame_t.ARP) {
            if (meta.state == vr_state_t.MASTER) {
                arp_responder.apply(hdr, VMAC_PREFIX ++ meta.vrid, istd.input_port);
            } else {
                to_host();
            }
        } else {
            // Frames to a virtual MAC: ours while master, someone else's
            // otherwise.
            if (meta.state == vr_state_t.MASTER) {
                owned_traffic.apply(meta.group);
                to_host();
            } else {
                refuse();
            }
        }
    }
}

control VrrpDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.arp);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.vrrp);
    }
}

PNA_NIC(VrrpParser(), VrrpControl(), VrrpDeparser()) main;
