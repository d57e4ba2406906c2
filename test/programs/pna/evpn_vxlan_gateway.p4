// A VXLAN gateway for an EVPN fabric on the PNA NIC, with ARP suppression.
// Access ports carry VLAN-tagged frames; a VLAN maps to a VNI, by constant
// ranges of VLANs mapped one to one onto ranges of VNIs. The EVPN control
// plane fills the forwarding tables (local MACs on access ports, remote MACs
// behind VTEPs) and the ARP cache of each VNI from the routes it learns. An
// ARP request from an access host for an address the cache knows is
// answered by the NIC on the same port, and never flooded; other broadcast
// and unknown frames go to the host's EVPN agent for replication. Frames for
// a remote MAC leave VXLAN-encapsulated towards the VTEP; VXLAN from the
// fabric is decapsulated and delivered on the access port of the MAC, with
// the VLAN of the VNI. The same lookup control serves both directions, one
// instance (and table) each.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_ARP  = 0x0806;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_VXLAN = 4789;
const bit<16> ARP_REQUEST = 1;
const bit<16> ARP_REPLY = 2;
const PortId_t AGENT_VPORT = (PortId_t)32w0x100;

typedef bit<24> Vni_t;
typedef bit<48> Mac_t;

enum bit<2> Destination_t {
    UNKNOWN = 0,
    LOCAL   = 1,
    REMOTE  = 2
}

header ethernet_t {
    Mac_t   dstAddr;
    Mac_t   srcAddr;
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
    Mac_t   sha;
    bit<32> spa;
    Mac_t   tha;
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header vxlan_t {
    bit<8>  flags;
    bit<24> reserved;
    Vni_t   vni;
    bit<8>  reserved2;
}

struct headers_t {
    ethernet_t outer_ethernet;
    ipv4_t     outer_ipv4;
    udp_t      outer_udp;
    vxlan_t    vxlan;
    ethernet_t ethernet;
    vlan_t     vlan;
    arp_t      arp;
}

struct lookup_t {
    Destination_t kind;
    PortId_t      port;
    bit<12>       vlan;
    bit<32>       vtep;
    Mac_t         vtepMac;
}

struct metadata_t {
    Vni_t    vni;
    bool     fromFabric;
    lookup_t dst;
    bit<16>  frameLen;
}

parser GatewayParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                     in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.fromFabric = (bit<32>)istd.input_port == 0;
        transition select(meta.fromFabric) {
            true: parse_outer_ethernet;
            false: parse_ethernet;
        }
    }
    state parse_outer_ethernet {
        pkt.extract(hdr.outer_ethernet);
        // Only an outer header without options is VXLAN here.
        transition select(hdr.outer_ethernet.etherType, pkt.lookahead<bit<8>>()) {
            (ETHERTYPE_IPV4, 0x45): parse_outer_ipv4;
            default: accept;
        }
    }
    state parse_outer_ipv4 {
        pkt.extract(hdr.outer_ipv4);
        transition select(hdr.outer_ipv4.fragOffset, hdr.outer_ipv4.protocol) {
            (0, PROTO_UDP): parse_outer_udp;
            default: accept;
        }
    }
    state parse_outer_udp {
        pkt.extract(hdr.outer_udp);
        transition select(hdr.outer_udp.dstPort) {
            PORT_VXLAN: parse_vxlan;
            default: accept;
        }
    }
    state parse_vxlan {
        pkt.extract(hdr.vxlan);
        meta.vni = hdr.vxlan.vni;
        transition select(hdr.vxlan.flags[3:3]) {
            1: parse_ethernet;
            default: accept;
        }
    }
    state parse_ethernet {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_ARP: parse_arp;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_ARP: parse_arp;
            ETHERTYPE_IPV4: ipv4_length;
            ETHERTYPE_IPV6: ipv6_length;
            default: accept;
        }
    }
    // The NIC does not tell the length of a frame: an encapsulation takes
    // it from the IP header, which the parser only peeks at.
    state ipv4_length {
        bit<32> first = pkt.lookahead<bit<32>>();
        meta.frameLen = first[15:0] + 14;
        transition accept;
    }
    state ipv6_length {
        bit<48> first = pkt.lookahead<bit<48>>();
        meta.frameLen = first[15:0] + 40 + 14;
        transition accept;
    }
    state parse_arp {
        pkt.extract(hdr.arp);
        transition accept;
    }
}

// Where a MAC of a VNI is: on one of our access ports, behind a VTEP, or
// not known.
control MacLookup(in Vni_t vni, in Mac_t mac, out lookup_t result) {
    action local(PortId_t port, bit<12> vlan) {
        result = { Destination_t.LOCAL, port, vlan, 0, 0 };
    }
    action remote(bit<32> vtep, Mac_t nextHop) {
        result.kind = Destination_t.REMOTE;
        result.vtep = vtep;
        result.vtepMac = nextHop;
    }
    action unknown() {
        result.kind = Destination_t.UNKNOWN;
    }
    table fdb {
        key = {
            vni : exact @name("vni");
            mac : exact @name("mac");
        }
        actions = { local; remote; @defaultonly unknown; }
        const default_action = unknown();
        size = 65536;
    }
    apply {
        result = { Destination_t.UNKNOWN, (PortId_t)0, 0, 0, 0 };
        fdb.apply();
    }
}

control GatewayControl(inout headers_t hdr, inout metadata_t meta,
                       in pna_main_input_metadata_t istd,
                       inout pna_main_output_metadata_t ostd) {
    MacLookup() access_fdb;
    MacLookup() fabric_fdb;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) suppressed;

    bit<32> ourVtep = 0;
    Mac_t ourMac = 0;

    action to_agent() {
        send_to_port(AGENT_VPORT);
    }

    action vni_range(Vni_t base, bit<12> first) {
        meta.vni = base + (Vni_t)(hdr.vlan.vid - first);
    }
    action no_vni() {
        to_agent();
    }
    // VLANs map onto VNIs by blocks: tenant A's VLANs 100 to 199 are VNIs
    // 10100 to 10199, tenant B's 1000 to 1499 are 20000 to 20499.
    table vlan_to_vni {
        key = { hdr.vlan.vid : range @name("vlan"); }
        actions = { vni_range; no_vni; }
        const entries = {
            100 .. 199   : vni_range(10100, 100);
            1000 .. 1499 : vni_range(20000, 1000);
        }
        const default_action = no_vni();
        size = 16;
    }

    action vtep_address(bit<32> addr, Mac_t mac) {
        ourVtep = addr;
        ourMac = mac;
    }
    table vtep {
        key = { }
        actions = { vtep_address; }
        default_action = vtep_address(0, 0);
        size = 1;
    }

    // The ARP cache of each VNI, from the EVPN MAC/IP routes.
    action answer(Mac_t mac) {
        hdr.arp.oper = ARP_REPLY;
        hdr.arp.tha = hdr.arp.sha;
        bit<32> asked = hdr.arp.tpa;
        hdr.arp.tpa = hdr.arp.spa;
        hdr.arp.sha = mac;
        hdr.arp.spa = asked;
        hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = mac;
        send_to_port(istd.input_port);
    }
    table arp_cache {
        key = {
            meta.vni    : exact @name("vni");
            hdr.arp.tpa : exact @name("ip");
        }
        actions = { answer; @defaultonly to_agent; }
        const default_action = to_agent();
        pna_direct_counter = suppressed;
        size = 65536;
    }

    action encap() {
        // The inner frame leaves untagged.
        hdr.ethernet.etherType = hdr.vlan.etherType;
        hdr.vlan.setInvalid();
        hdr.vxlan.setValid();
        hdr.vxlan = { 0x08, 0, meta.vni, 0 };
        hdr.outer_udp.setValid();
        hdr.outer_udp = { 0xc000 | (bit<16>)hdr.ethernet.srcAddr[13:0], PORT_VXLAN,
                          meta.frameLen + 16, 0 };
        hdr.outer_ipv4.setValid();
        hdr.outer_ipv4 = { 4, 5, 0, hdr.outer_udp.length + 20, 0, 0b010, 0, 64, PROTO_UDP,
                           0, ourVtep, meta.dst.vtep };
        hdr.outer_ethernet.setValid();
        hdr.outer_ethernet = { meta.dst.vtepMac, ourMac, ETHERTYPE_IPV4 };
        send_to_port((PortId_t)0);
    }

    action decap() {
        hdr.outer_ethernet.setInvalid();
        hdr.outer_ipv4.setInvalid();
        hdr.outer_udp.setInvalid();
        hdr.vxlan.setInvalid();
        hdr.vlan.setValid();
        hdr.vlan = { 0, 0, meta.dst.vlan, hdr.ethernet.etherType };
        hdr.ethernet.etherType = ETHERTYPE_VLAN;
        send_to_port(meta.dst.port);
    }

    apply {
        vtep.apply();
        if (meta.fromFabric) {
            if (!hdr.vxlan.isValid() || !hdr.ethernet.isValid() ||
                hdr.outer_ipv4.dstAddr != ourVtep) {
                to_agent();
                exit;
            }
            fabric_fdb.apply(meta.vni, hdr.ethernet.dstAddr, meta.dst);
            if (meta.dst.kind == Destination_t.LOCAL && !hdr.vlan.isValid()) {
                decap();
            } else {
                to_agent();
            }
            exit;
        }

        if (!hdr.vlan.isValid()) {
            to_agent();
            exit;
        }
        switch (vlan_to_vni.apply().action_run) {
            no_vni: { exit; }
            default: { }
        }
        if (hdr.arp.isValid() && hdr.arp.oper == ARP_REQUEST && hdr.arp.ptype == ETHERTYPE_IPV4) {
            arp_cache.apply();
            exit;
        }
        access_fdb.apply(meta.vni, hdr.ethernet.dstAddr, meta.dst);
        switch (meta.dst.kind) {
            Destination_t.LOCAL: {
                hdr.vlan.vid = meta.dst.vlan;
                send_to_port(meta.dst.port);
            }
            Destination_t.REMOTE: {
                if (meta.frameLen == 0) {
                    // Not IP: the agent knows what to do with it.
                    to_agent();
                } else {
                    encap();
                }
            }
            default: { to_agent(); }
        }
    }
}

control GatewayDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                        in pna_main_output_metadata_t ostd) {
    InternetChecksum() outer_sum;
    apply {
        // Only an encapsulation emits the outer header, and it is ours.
        outer_sum.clear();
        outer_sum.add({hdr.outer_ipv4.version, hdr.outer_ipv4.ihl, hdr.outer_ipv4.diffserv,
                       hdr.outer_ipv4.totalLen, hdr.outer_ipv4.identification,
                       hdr.outer_ipv4.flags, hdr.outer_ipv4.fragOffset,
                       hdr.outer_ipv4.ttl, hdr.outer_ipv4.protocol,
                       hdr.outer_ipv4.srcAddr, hdr.outer_ipv4.dstAddr});
        hdr.outer_ipv4.hdrChecksum = outer_sum.get();
        pkt.emit(hdr.outer_ethernet);
        pkt.emit(hdr.outer_ipv4);
        pkt.emit(hdr.outer_udp);
        pkt.emit(hdr.vxlan);
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.arp);
    }
}

PNA_NIC(GatewayParser(), GatewayControl(), GatewayDeparser()) main;
