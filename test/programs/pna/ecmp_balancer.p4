// An ECMP load balancer that spreads IPv4/IPv6 flows over next hops with an action selector keyed on a five-tuple hash.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
const bit<16> ETH_IPV4 = 0x0800;
const bit<16> ETH_IPV6 = 0x86dd;
const bit<16> ETH_VLAN = 0x8100;

header ethernet_t { mac_t dst; mac_t src; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> diffserv; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    bit<32> srcAddr; bit<32> dstAddr;
}
header ipv6_t {
    bit<4> version; bit<8> trafficClass; bit<20> flowLabel;
    bit<16> payloadLen; bit<8> nextHdr; bit<8> hopLimit;
    bit<128> srcAddr; bit<128> dstAddr;
}
header ports_t { bit<16> srcPort; bit<16> dstPort; }

struct headers_t {
    ethernet_t eth;
    vlan_t     vlan;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
    ports_t    l4;
}

struct flow_key_t {
    bit<128> src;
    bit<128> dst;
    bit<8>   proto;
    bit<16>  sport;
    bit<16>  dport;
}

struct meta_t {
    flow_key_t key;
    bit<16>    flowHash;
    bit<16>    vrf;
    bit<24>    nhGroup;
}

parser L4Ports(packet_in pkt, out ports_t p, in bit<8> proto) {
    state start {
        transition select(proto) {
            6: get;
            17: get;
            132: get;
            default: accept;
        }
    }
    state get { pkt.extract(p); transition accept; }
}

parser EcmpParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    L4Ports() l4;
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETH_VLAN: parse_vlan;
            ETH_IPV4: parse_ipv4;
            ETH_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETH_IPV4: parse_ipv4;
            ETH_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.key.src = (bit<128>) hdr.ipv4.srcAddr;
        meta.key.dst = (bit<128>) hdr.ipv4.dstAddr;
        meta.key.proto = hdr.ipv4.protocol;
        l4.apply(pkt, hdr.l4, hdr.ipv4.protocol);
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.key.src = hdr.ipv6.srcAddr;
        meta.key.dst = hdr.ipv6.dstAddr;
        meta.key.proto = hdr.ipv6.nextHdr;
        l4.apply(pkt, hdr.l4, hdr.ipv6.nextHdr);
        transition accept;
    }
}

control HashFlow(in flow_key_t k, in bool haveL4, out bit<16> h)(PNA_HashAlgorithm_t algo) {
    Hash<bit<16>>(algo) hasher;
    apply {
        if (haveL4) {
            h = hasher.get_hash({k.src, k.dst, k.proto, k.sport, k.dport});
        } else {
            h = hasher.get_hash({k.src, k.dst, k.proto});
        }
    }
}

control EcmpControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    HashFlow(PNA_HashAlgorithm_t.CRC16) flowHash;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 1024, 16) nh_selector;

    action set_vrf(bit<16> vrf) { meta.vrf = vrf; }
    table port_vrf {
        key = { istd.input_port : exact @name("port"); }
        actions = { set_vrf; }
        default_action = set_vrf(0);
    }

    action set_group(bit<24> group) { meta.nhGroup = group; }
    action punt() { send_to_port((PortId_t) 0); exit; }
    table fib {
        key = {
            meta.vrf      : exact;
            meta.key.dst  : lpm @name("dst");
        }
        actions = { set_group; punt; }
        const default_action = punt();
        size = 8192;
    }

    action set_nexthop(PortId_t port, mac_t smac, mac_t dmac) {
        hdr.eth.src = smac;
        hdr.eth.dst = dmac;
        send_to_port(port);
    }
    table nexthops {
        key = {
            meta.nhGroup  : exact @name("group");
            meta.flowHash : selector;
        }
        actions = { set_nexthop; }
        pna_implementation = nh_selector;
        size = 1024;
    }

    apply {
        meta.key.sport = hdr.l4.srcPort;
        meta.key.dport = hdr.l4.dstPort;
        flowHash.apply(meta.key, hdr.l4.isValid(), meta.flowHash);
        port_vrf.apply();
        if (hdr.ipv4.isValid()) {
            if (hdr.ipv4.ttl <= 1) { punt(); }
            hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        } else if (hdr.ipv6.isValid()) {
            if (hdr.ipv6.hopLimit <= 1) { punt(); }
            hdr.ipv6.hopLimit = hdr.ipv6.hopLimit - 1;
        } else {
            punt();
        }
        switch (fib.apply().action_run) {
            set_group: { nexthops.apply(); }
            default: { }
        }
    }
}

control EcmpDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.totalLen,
                hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(EcmpParser(), EcmpControl(), EcmpDeparser()) main;
