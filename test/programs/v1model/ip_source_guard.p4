// IP source guard for an access switch, on v1model. Each access port has
// a binding table of (VLAN, source MAC, source IPv4) learned by the
// control plane from DHCP; packets from untrusted ports whose source does
// not match a binding are dropped, and a digest per violation reports the
// offending triple (at most once per source per time slot, by a register
// of slot stamps). DHCP and ARP from access ports are let through to the
// snooping agent on the CPU port; ARP whose sender does not match a
// binding is dropped as spoofed. Trusted (uplink) ports skip every check.
// Per-VLAN counters count the violations by kind.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_ARP  = 0x0806;
const bit<9>  CPU_PORT = 64;
const bit<32> REPORT_SLOTS = 8192;

typedef bit<48> mac_t;
typedef bit<32> ip4_t;
typedef bit<12> vid_t;

enum bit<2> Violation {
    NONE      = 0,
    IP_SPOOF  = 1,
    ARP_SPOOF = 2,
    NO_VLAN   = 3
}

header ethernet_h {
    mac_t   dst;
    mac_t   src;
    bit<16> ether_type;
}

header vlan_h {
    bit<3>  pcp;
    bit<1>  dei;
    vid_t   vid;
    bit<16> ether_type;
}

header arp_h {
    bit<16> htype;
    bit<16> ptype;
    bit<8>  hlen;
    bit<8>  plen;
    bit<16> oper;
    mac_t   sha;
    ip4_t   spa;
    mac_t   tha;
    ip4_t   tpa;
}

header ipv4_h {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
    bit<16> total_len;
    bit<16> id;
    bit<3>  flags;
    bit<13> frag_offset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> checksum;
    ip4_t   src;
    ip4_t   dst;
}

header udp_h {
    bit<16> sport;
    bit<16> dport;
    bit<16> len;
    bit<16> checksum;
}

struct headers_t {
    ethernet_h ethernet;
    vlan_h     vlan;
    arp_h      arp;
    ipv4_h     ipv4;
    udp_h      udp;
}

struct violation_t {
    bit<9>    port;
    vid_t     vid;
    mac_t     mac;
    ip4_t     ip;
    Violation kind;
}

struct metadata_t {
    vid_t     vid;
    bool      trusted;
    bool      is_dhcp;
    Violation violation;
    ip4_t     claimed_ip;
    bit<13>   report_slot;
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   inout standard_metadata_t sm) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.ether_type) {
            ETHERTYPE_VLAN: parse_vlan;
            default: dispatch;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.vid = hdr.vlan.vid;
        transition select(hdr.vlan.ether_type) {
            ETHERTYPE_ARP: parse_arp;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state dispatch {
        transition select(hdr.ethernet.ether_type) {
            ETHERTYPE_ARP: parse_arp;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_arp {
        pkt.extract(hdr.arp);
        meta.claimed_ip = hdr.arp.spa;
        transition accept;
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.claimed_ip = hdr.ipv4.src;
        transition select(hdr.ipv4.protocol, hdr.ipv4.frag_offset) {
            (17, 0): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.sport, hdr.udp.dport) {
            (68, 67): dhcp;
            (67, 68): dhcp;
            default: accept;
        }
    }
    state dhcp {
        meta.is_dhcp = true;
        transition accept;
    }
}

control GuardVerify(inout headers_t hdr, inout metadata_t meta) {
    apply { }
}

// Reports a violation once per slot of the report register; the slot is a
// hash of the source, so two sources may share one and the second is then
// reported only once the first one's stamp has aged.
control Reporter(in headers_t hdr, inout metadata_t meta,
                 in standard_metadata_t sm) {
    register<bit<16>, bit<13>>(REPORT_SLOTS) slot_stamp;

    apply {
        hash(meta.report_slot, HashAlgorithm.crc16, (bit<13>)0,
             { sm.ingress_port, meta.vid, hdr.ethernet.src }, (bit<32>)REPORT_SLOTS);
        bit<16> now = sm.ingress_global_timestamp[35:20];   // about one second
        bit<16> stamp;
        slot_stamp.read(stamp, meta.report_slot);
        if (stamp != now) {
            slot_stamp.write(meta.report_slot, now);
            digest<violation_t>(1, { sm.ingress_port, meta.vid, hdr.ethernet.src,
                                     meta.claimed_ip, meta.violation });
        }
    }
}

control GuardIngress(inout headers_t hdr, inout metadata_t meta,
                     inout standard_metadata_t sm) {
    counter<bit<14>>(16384, CounterType.packets) violations;
    Reporter() reporter;

    action drop() {
        mark_to_drop(sm);
    }

    action set_port(bool trusted, vid_t native_vid) {
        meta.trusted = trusted;
        if (!hdr.vlan.isValid()) {
            meta.vid = native_vid;
        }
    }

    table port_config {
        key = { sm.ingress_port: exact; }
        actions = { set_port; drop; }
        default_action = drop();
        size = 128;
    }

    action bound() { }

    table bindings {
        key = {
            sm.ingress_port: exact;
            meta.vid: exact;
            hdr.ethernet.src: exact;
            meta.claimed_ip: exact;
        }
        actions = { bound; @defaultonly NoAction; }
        default_action = NoAction();
        size = 16384;
    }

    // The VLANs an access port may use, as ranges.
    table vlan_allowed {
        key = {
            sm.ingress_port: exact;
            meta.vid: range;
        }
        actions = { NoAction; }
        size = 256;
    }

    action to_cpu() {
        sm.egress_spec = CPU_PORT;
    }

    action forward(bit<9> port) {
        sm.egress_spec = port;
    }

    action flood() {
        sm.mcast_grp = (bit<16>)meta.vid;
    }

    table mac_table {
        key = {
            meta.vid: exact;
            hdr.ethernet.dst: exact;
        }
        actions = { forward; flood; drop; }
        default_action = flood();
        size = 8192;
    }

    apply {
        if (!port_config.apply().hit) {
            return;
        }
        if (!meta.trusted) {
            if (!vlan_allowed.apply().hit) {
                meta.violation = Violation.NO_VLAN;
            } else if (meta.is_dhcp) {
                to_cpu();
                return;
            } else if ((hdr.ipv4.isValid() && hdr.ipv4.src != 0) || hdr.arp.isValid()) {
                // (a source of 0.0.0.0 is a client without a lease yet)
                if (!bindings.apply().hit) {
                    meta.violation = hdr.arp.isValid() ? Violation.ARP_SPOOF : Violation.IP_SPOOF;
                }
            }
            if (meta.violation != Violation.NONE) {
                violations.count(meta.vid ++ (bit<2>)meta.violation);
                reporter.apply(hdr, meta, sm);
                drop();
                return;
            }
        }
        mac_table.apply();
        if (hdr.arp.isValid() && hdr.arp.oper == 1) {
            // The snooping agent also answers for bound hosts.
            clone(CloneType.I2E, 100);
        }
    }
}

control GuardEgress(inout headers_t hdr, inout metadata_t meta,
                    inout standard_metadata_t sm) {
    action strip_tag() {
        hdr.ethernet.ether_type = hdr.vlan.ether_type;
        hdr.vlan.setInvalid();
    }

    action add_tag() {
        hdr.vlan.setValid();
        hdr.vlan = { 0, 0, meta.vid, hdr.ethernet.ether_type };
        hdr.ethernet.ether_type = ETHERTYPE_VLAN;
    }

    table egress_vlan {
        key = {
            sm.egress_port: exact;
            meta.vid: exact;
            hdr.vlan.isValid(): exact;
        }
        actions = { strip_tag; add_tag; NoAction; }
        default_action = NoAction();
        size = 1024;
    }

    apply {
        // No copy goes back out of the port it came in on.
        if (sm.egress_port == sm.ingress_port) {
            mark_to_drop(sm);
        } else {
            egress_vlan.apply();
        }
    }
}

control GuardCompute(inout headers_t hdr, inout metadata_t meta) {
    apply { }
}

control GuardDeparser(packet_out pkt, in headers_t hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.arp);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
    }
}

V1Switch(GuardParser(), GuardVerify(), GuardIngress(), GuardEgress(), GuardCompute(),
         GuardDeparser()) main;
