// A GRE tunnel edge. Keyed GRE packets from the network are checked,
// stripped of their outer headers and sent to the vport the key names,
// tagged with the vport's VLAN. Tagged IPv4 frames from the host lose their
// tag and go into the tunnel of their VLAN and destination MAC; an action
// profile holds the tunnels the MACs share. The outer IPv4 checksum is
// verified in the parser and made in the deparser.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_TEB  = 0x6558;
const bit<8>  PROTO_GRE = 47;
const bit<8>  TUNNEL_TTL = 64;
error { OuterChecksum, GreVersion, NoGreKey }
typedef bit<32> GreKey_t;
type bit<12> VlanId_t;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>   pcp;
    bit<1>   dei;
    VlanId_t vid;
    bit<16>  etherType;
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

// GRE with the key present (RFC 2890) and no checksum or sequence number.
header gre_key_t {
    bit<4>   flags;
    bit<9>   reserved;
    bit<3>   version;
    bit<16>  protocol;
    GreKey_t key;
}

struct outer_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    gre_key_t  gre;
}

struct headers_t {
    outer_t    outer;
    ethernet_t inner;
    vlan_t[2]  vlan;
    ipv4_t     innerIpv4;
}
struct metadata_t {}

parser GreParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() outer_ck;
    state start {
        // A frame that does not start with IPv4 is the host's own.
        transition select(pkt.lookahead<ethernet_t>().etherType) {
            ETHERTYPE_IPV4: parse_outer;
            default: parse_inner;
        }
    }
    state parse_outer {
        pkt.extract(hdr.outer.ethernet);
        pkt.extract(hdr.outer.ipv4);
        outer_ck.clear();
        outer_ck.add(hdr.outer.ipv4);
        verify(outer_ck.get() == 0, error.OuterChecksum);
        transition select(hdr.outer.ipv4.protocol) {
            PROTO_GRE: parse_gre;
            default: accept;
        }
    }
    state parse_gre {
        // Only the key bit may be set among C, R, K and S.
        verify(pkt.lookahead<bit<4>>() == 0x2, error.NoGreKey);
        pkt.extract(hdr.outer.gre);
        verify(hdr.outer.gre.version == 0, error.GreVersion);
        transition select(hdr.outer.gre.protocol) {
            ETHERTYPE_TEB: parse_inner;
            default: accept;
        }
    }
    state parse_inner {
        pkt.extract(hdr.inner);
        transition select(hdr.inner.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_inner_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_inner_ipv4;
            default: accept;
        }
    }
    state parse_inner_ipv4 {
        pkt.extract(hdr.innerIpv4);
        transition accept;
    }
}

// The outer headers of a new tunnel for an inner frame of frameLen bytes,
// all but the addresses and the key.
void fill_outer(inout outer_t o, in bit<16> frameLen) {
    o.ethernet.etherType = ETHERTYPE_IPV4;
    bit<16> len = frameLen + (bit<16>) (o.ipv4.minSizeInBytes() + o.gre.minSizeInBytes());
    o.ipv4 = { 4, 5, 0, len, 0, 2, 0, TUNNEL_TTL, PROTO_GRE, 0, 0, 0 };
    o.gre = { 0x2, 0, 0, ETHERTYPE_TEB, o.gre.key };
}

control GreControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    ActionProfile(256) tunnels;

    action to_vport(PortId_t port, VlanId_t vid) {
        hdr.outer.ethernet.setInvalid();
        hdr.outer.ipv4.setInvalid();
        hdr.outer.gre.setInvalid();
        hdr.vlan.push_front(1);
        hdr.vlan[0] = { 0, 0, vid, hdr.inner.etherType };
        hdr.inner.etherType = ETHERTYPE_VLAN;
        send_to_port(port);
    }
    table tunnel_keys {
        key = { hdr.outer.gre.key : exact @name("key"); }
        actions = { to_vport; NoAction; }
        size = 4096;
    }

    action into_tunnel(PortId_t port, bit<48> routerMac, bit<48> ownMac,
                       bit<32> local, bit<32> remote, GreKey_t key) {
        hdr.outer.ethernet.dstAddr = routerMac;
        hdr.outer.ethernet.srcAddr = ownMac;
        hdr.outer.ipv4.srcAddr = local;
        hdr.outer.ipv4.dstAddr = remote;
        hdr.outer.gre.key = key;
        hdr.inner.etherType = hdr.vlan[0].etherType;
        hdr.vlan.pop_front(1);
        send_to_port(port);
    }
    table host_macs {
        key = { hdr.vlan[0].vid : exact @name("vid"); hdr.inner.dstAddr : exact @name("dst_mac"); }
        actions = { into_tunnel; NoAction; }
        pna_implementation = tunnels;
        size = 8192;
    }

    apply {
        if (istd.parser_error != error.NoError) { drop_packet(); exit; }
        if (hdr.outer.gre.isValid()) {
            if (!tunnel_keys.apply().hit) { drop_packet(); }
            return;
        }
        if (!hdr.vlan[0].isValid() || hdr.vlan[1].isValid() || !hdr.innerIpv4.isValid()) {
            drop_packet();
            return;
        }
        hdr.outer.ethernet.setValid(); hdr.outer.ipv4.setValid(); hdr.outer.gre.setValid();
        // The tunnel carries the untagged frame.
        fill_outer(hdr.outer, hdr.innerIpv4.totalLen + (bit<16>) hdr.inner.minSizeInBytes());
        if (!host_macs.apply().hit) { drop_packet(); }
    }
}

control GreDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // The sum runs over the header with its checksum field zero.
        hdr.outer.ipv4.hdrChecksum = 0;
        ck.clear();
        ck.add(hdr.outer.ipv4);
        hdr.outer.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(GreParser(), GreControl(), GreDeparser()) main;
