// A VRRP first-hop gateway on a v1model switch. For each VLAN the control
// plane installs the virtual routers (VRID, virtual IP and the switch's
// priority) and keeps in a register whether this switch is the master of
// each. As master the switch answers ARP requests for the virtual IP with
// the virtual MAC (00:00:5e:00:01:VRID) in the data plane, and routes
// frames sent to that MAC; as backup it ignores both. VRRP advertisements
// (IP protocol 112 to 224.0.0.18) are copied to the CPU through a clone
// session, and one with a higher priority than ours, or an equal priority
// from a higher address, while we are master, is also reported at once
// with a digest so that the control plane can step down before its timer
// runs out. Routed packets leave by an ECMP group picked by an action
// selector over the five-tuple.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_ARP = 0x0806;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8> PROTO_VRRP = 112;
const bit<32> VRRP_GROUP = 0xe0000012;
const bit<40> VRRP_MAC_PREFIX = 0x00005e0001;
const bit<32> CPU_CLONE_SESSION = 100;

typedef bit<12> vlan_t;
typedef bit<8> vrid_t;

header ethernet_h {
    bit<48> dst;
    bit<48> src;
    bit<16> ether_type;
}

header vlan_h {
    bit<3>  pcp;
    bit<1>  dei;
    vlan_t  vid;
    bit<16> ether_type;
}

header arp_h {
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

header ipv4_h {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
    bit<16> total_len;
    bit<16> identification;
    bit<3>  flags;
    bit<13> frag_offset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdr_checksum;
    bit<32> src;
    bit<32> dst;
}

header vrrp_h {
    bit<4>  version;
    bit<4>  type;
    vrid_t  vrid;
    bit<8>  priority;
    bit<8>  count_ip;
    bit<16> max_adver_int;
    bit<16> checksum;
}

header l4_h {
    bit<16> src_port;
    bit<16> dst_port;
}

struct headers_t {
    ethernet_h ethernet;
    vlan_h     vlan;
    arp_h      arp;
    ipv4_h     ipv4;
    vrrp_h     vrrp;
    l4_h       l4;
}

struct metadata_t {
    vlan_t  vid;
    bit<1>  master;
    bit<8>  my_priority;
    bit<32> my_address;
    bit<16> vr_index;
    vrid_t  vrid;
    bit<16> ecmp_group;
}

struct preempt_t {
    vlan_t  vid;
    vrid_t  vrid;
    bit<8>  priority;
    bit<32> peer;
}

parser VrrpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  inout standard_metadata_t std_meta) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.ether_type) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_ARP: parse_arp;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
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
    state parse_arp {
        pkt.extract(hdr.arp);
        transition accept;
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.frag_offset, hdr.ipv4.protocol) {
            (0, PROTO_VRRP): parse_vrrp;
            (0, 6): parse_l4;
            (0, 17): parse_l4;
            default: accept;
        }
    }
    state parse_vrrp {
        pkt.extract(hdr.vrrp);
        transition accept;
    }
    state parse_l4 {
        pkt.extract(hdr.l4);
        transition accept;
    }
}

control VrrpVerify(inout headers_t hdr, inout metadata_t meta) {
    apply { }
}

control VrrpIngress(inout headers_t hdr, inout metadata_t meta,
                    inout standard_metadata_t std_meta) {
    register<bit<1>, bit<16>>(4096) is_master;

    action virtual_router(bit<16> vr_index, bit<8> priority, bit<32> my_address) {
        meta.vr_index = vr_index;
        meta.my_priority = priority;
        meta.my_address = my_address;
        is_master.read(meta.master, vr_index);
    }
    table virtual_routers {
        key = {
            meta.vid: exact;
            hdr.vrrp.vrid: exact;
        }
        actions = { virtual_router; NoAction; }
        default_action = NoAction();
        size = 4096;
    }

    action vip(bit<16> vr_index, vrid_t vrid) {
        meta.vr_index = vr_index;
        meta.vrid = vrid;
        is_master.read(meta.master, vr_index);
    }
    table virtual_ips {
        key = {
            meta.vid: exact;
            hdr.arp.tpa: exact;
        }
        actions = { vip; NoAction; }
        default_action = NoAction();
        size = 4096;
    }

    table virtual_macs {
        key = {
            meta.vid: exact;
            hdr.ethernet.dst[7:0]: exact @name("vrid");
        }
        actions = { vip; NoAction; }
        default_action = NoAction();
        size = 4096;
    }

    action arp_reply(vrid_t vrid) {
        bit<48> vmac = VRRP_MAC_PREFIX ++ vrid;
        hdr.arp.oper = 2;
        hdr.arp.tha = hdr.arp.sha;
        hdr.arp.sha = vmac;
        bit<32> ip = hdr.arp.tpa;
        hdr.arp.tpa = hdr.arp.spa;
        hdr.arp.spa = ip;
        hdr.ethernet.dst = hdr.ethernet.src;
        hdr.ethernet.src = vmac;
        std_meta.egress_spec = std_meta.ingress_port;
    }

    action set_group(bit<16> group) {
        meta.ecmp_group = group;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
    }
    action drop() {
        mark_to_drop(std_meta);
    }
    table fib {
        key = { hdr.ipv4.dst: lpm; }
        actions = { set_group; drop; }
        const default_action = drop();
        size = 8192;
    }

    action set_nexthop(bit<9> port, bit<48> dmac, bit<48> smac) {
        std_meta.egress_spec = port;
        hdr.ethernet.dst = dmac;
        hdr.ethernet.src = smac;
    }
    action_selector(HashAlgorithm.crc16, 1024, 10) ecmp_selector;
    table ecmp {
        key = {
            meta.ecmp_group: exact;
            hdr.ipv4.src: selector;
            hdr.ipv4.dst: selector;
            hdr.ipv4.protocol: selector;
            hdr.l4.src_port: selector;
            hdr.l4.dst_port: selector;
        }
        actions = { set_nexthop; drop; }
        implementation = ecmp_selector;
        size = 1024;
    }

    action bridge(bit<9> port) {
        std_meta.egress_spec = port;
    }
    action flood() {
        std_meta.mcast_grp = (bit<16>)meta.vid;
    }
    table dmac {
        key = {
            meta.vid: exact;
            hdr.ethernet.dst: exact;
        }
        actions = { bridge; flood; }
        const default_action = flood();
        size = 16384;
    }

    apply {
        if (hdr.vrrp.isValid()) {
            if (hdr.ipv4.dst == VRRP_GROUP && hdr.ipv4.ttl == 255) {
                clone(CloneType.I2E, CPU_CLONE_SESSION);
                if (virtual_routers.apply().hit && meta.master == 1) {
                    if (hdr.vrrp.priority > meta.my_priority ||
                        (hdr.vrrp.priority == meta.my_priority &&
                         hdr.ipv4.src > meta.my_address)) {
                        digest<preempt_t>(1, { meta.vid, hdr.vrrp.vrid, hdr.vrrp.priority,
                                               hdr.ipv4.src });
                    }
                }
            }
            drop();
        } else if (hdr.arp.isValid()) {
            if (hdr.arp.oper == 1 && virtual_ips.apply().hit && meta.master == 1) {
                arp_reply(meta.vrid);
            } else {
                dmac.apply();
            }
        } else if (hdr.ipv4.isValid() && hdr.ethernet.dst[47:8] == VRRP_MAC_PREFIX) {
            if (virtual_macs.apply().hit && meta.master == 1 && hdr.ipv4.ttl > 1) {
                if (fib.apply().hit) {
                    ecmp.apply();
                }
            } else {
                drop();
            }
        } else {
            dmac.apply();
        }
    }
}

control VrrpEgress(inout headers_t hdr, inout metadata_t meta,
                   inout standard_metadata_t std_meta) {
    apply {
        if (std_meta.instance_type == 0 && std_meta.egress_port == std_meta.ingress_port &&
            !hdr.arp.isValid()) {
            mark_to_drop(std_meta);
        }
    }
}

control VrrpCompute(inout headers_t hdr, inout metadata_t meta) {
    apply {
        update_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.total_len,
              hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.frag_offset, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.hdr_checksum, HashAlgorithm.csum16);
    }
}

control VrrpDeparser(packet_out pkt, in headers_t hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.arp);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.vrrp);
        pkt.emit(hdr.l4);
    }
}

V1Switch(VrrpParser(), VrrpVerify(), VrrpIngress(), VrrpEgress(), VrrpCompute(),
         VrrpDeparser()) main;
