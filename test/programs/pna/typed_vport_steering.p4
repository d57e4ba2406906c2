// A virtual-port steering stage that tags packets with tenant and queue metadata, built from typed ids, serializable enums and generic building blocks.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
type bit<12> VlanId_t;
type bit<16> VportId_t;
@p4runtime_translation("example.org/TenantId_t", 32)
type bit<24> TenantId_t;

enum bit<16> EtherType_t {
    IPV4 = 0x0800,
    ARP  = 0x0806,
    VLAN = 0x8100,
    IPV6 = 0x86dd
}

enum bit<3> Queue_t {
    BULK    = 0,
    DEFAULT = 1,
    VIDEO   = 4,
    VOICE   = 5,
    CONTROL = 7
}

header ethernet_t { mac_t dst; mac_t src; EtherType_t etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; VlanId_t vid; EtherType_t etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<6> dscp; bit<2> ecn; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    bit<32> srcAddr; bit<32> dstAddr;
}

struct headers_t {
    ethernet_t eth;
    vlan_t     vlan;
    ipv4_t     ipv4;
}

struct steer_t {
    VportId_t  vport;
    TenantId_t tenant;
    Queue_t    queue;
}

struct meta_t {
    VlanId_t vid;
    steer_t  steer;
    bit<8>   lookups;
}

parser TakeHeader<H>(packet_in pkt, out H h) {
    state start {
        pkt.extract(h);
        transition accept;
    }
}

parser SteerParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    TakeHeader<vlan_t>() take_vlan;
    TakeHeader<ipv4_t>() take_ipv4;
    state start {
        pkt.extract(hdr.eth);
        meta.vid = (VlanId_t) 0;
        transition select(hdr.eth.etherType) {
            EtherType_t.VLAN: vlan;
            EtherType_t.IPV4: ipv4;
            default: accept;
        }
    }
    state vlan {
        take_vlan.apply(pkt, hdr.vlan);
        meta.vid = hdr.vlan.vid;
        transition select(hdr.vlan.etherType) {
            EtherType_t.IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 { take_ipv4.apply(pkt, hdr.ipv4); transition accept; }
}

// Counts each use of a generic key into a register cell picked by its low bits.
control KeyStats<K>(in K key, inout bit<8> n)(bit<32> cells) {
    Register<bit<32>, bit<8>>(cells) uses;
    apply {
        bit<8> i = n;
        uses.write(i, uses.read(i) + 1);
        n = n + 1;
    }
}

Queue_t queue_for_dscp(in bit<6> dscp) {
    Queue_t q;
    if (dscp == 46) {
        q = Queue_t.VOICE;
    } else if (dscp[5:3] == 4 || dscp[5:3] == 3) {
        q = Queue_t.VIDEO;
    } else if (dscp == 48 || dscp == 56) {
        q = Queue_t.CONTROL;
    } else if (dscp[5:3] == 1) {
        q = Queue_t.BULK;
    } else {
        q = Queue_t.DEFAULT;
    }
    return q;
}

control SteerControl(inout headers_t hdr, inout meta_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    KeyStats<mac_t>(256) mac_stats;
    KeyStats<VlanId_t>(256) vlan_stats;

    action to_vport(VportId_t vp, TenantId_t t) {
        meta.steer.vport = vp;
        meta.steer.tenant = t;
    }
    action to_uplink() {
        meta.steer = { (VportId_t) 0xffff, (TenantId_t) 0, Queue_t.DEFAULT };
    }
    table mac_vport {
        key = {
            meta.vid    : exact @name("vlan");
            hdr.eth.dst : exact @name("dmac");
        }
        actions = { to_vport; to_uplink; }
        const default_action = to_uplink();
        size = 16384;
    }

    action set_queue(Queue_t q) { meta.steer.queue = q; }
    table tenant_queue {
        key = {
            meta.steer.tenant : exact @name("tenant");
            hdr.ipv4.dscp     : ternary @name("dscp");
        }
        actions = { set_queue; NoAction; }
        const default_action = NoAction();
    }

    apply {
        mac_stats.apply(hdr.eth.dst, meta.lookups);
        vlan_stats.apply(meta.vid, meta.lookups);
        if (mac_vport.apply().hit) {
            meta.steer.queue = hdr.ipv4.isValid() ? queue_for_dscp(hdr.ipv4.dscp) : Queue_t.DEFAULT;
            tenant_queue.apply();
        }
        ostd.class_of_service = (ClassOfService_t) (bit<8>) (bit<3>) meta.steer.queue;
        send_to_port((PortId_t) (bit<32>) (bit<16>) meta.steer.vport);
        if (hdr.vlan.isValid()) {
            hdr.eth.etherType = hdr.vlan.etherType;
            hdr.vlan.setInvalid();
        }
    }
}

control SteerDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(SteerParser(), SteerControl(), SteerDeparser()) main;
