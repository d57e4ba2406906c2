// A GRE / NVGRE gateway on the PNA NIC. From the network side it terminates
// GRE over IPv4 (with the optional checksum, key and sequence words that the
// flags announce), NVGRE (GRE carrying an Ethernet frame, the key holding a
// 24-bit virtual subnet id and an 8-bit flow id), IP-in-IP and IPv6-in-IPv4;
// the inner IP header sits in a header union. On decapsulation the ECN marks
// of the outer header are folded into the inner one (a CE mark on a packet
// that cannot carry it sends the packet to the drop port) and, in uniform
// mode, the outer DSCP replaces the inner one. From the host side, IPv4
// packets to a remote site are wrapped in GRE with a key; the outer header
// checksum is computed in the deparser.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_TEB  = 0x6558;   // transparent Ethernet bridging
const bit<8>  PROTO_IPIP = 4;
const bit<8>  PROTO_GRE  = 47;
const bit<8>  PROTO_IPV6 = 41;
const PortId_t DROP_PORT = (PortId_t) 32w0xff;
const PortId_t HOST_PORT = (PortId_t) 32w0;

typedef bit<48> mac_t;
typedef bit<32> ip4_t;

header ethernet_t {
    mac_t   dst;
    mac_t   src;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
    bit<16> totalLen;
    bit<16> identification;
    bit<3>  flags;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    ip4_t   src;
    ip4_t   dst;
}

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> src;
    bit<128> dst;
}

header gre_t {
    bit<1>  c;
    bit<1>  r;
    bit<1>  k;
    bit<1>  s;
    bit<9>  reserved0;
    bit<3>  version;
    bit<16> protocol;
}

header gre_checksum_t {
    bit<16> checksum;
    bit<16> reserved1;
}

header gre_key_t {
    bit<24> vsid;      // the whole key for plain GRE is vsid ++ flowId
    bit<8>  flowId;
}

header gre_seq_t {
    bit<32> seq;
}

header_union inner_ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

struct headers_t {
    ethernet_t     ethernet;
    ipv4_t         outer;
    gre_t          gre;
    gre_checksum_t gre_ck;
    gre_key_t      gre_key;
    gre_seq_t      gre_seq;
    ethernet_t     inner_eth;
    inner_ip_t     inner;
}

enum bit<8> tunnel_kind_t {
    NONE   = 0,
    GRE    = 1,
    NVGRE  = 2,
    IPIP   = 3,
    SIXIN4 = 4
}

enum dscp_mode_t { PIPE, UNIFORM }

error { BadHeaderLength, UnsupportedGre }

struct metadata_t {
    tunnel_kind_t kind;
    bit<32>       key;
    bit<8>        outer_tos;
    bit<8>        outer_ttl;
}

parser GreParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.kind = tunnel_kind_t.NONE;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_outer;
            default: accept;
        }
    }
    state parse_outer {
        pkt.extract(hdr.outer);
        verify(hdr.outer.ihl == 5, error.BadHeaderLength);
        meta.outer_tos = hdr.outer.tos;
        meta.outer_ttl = hdr.outer.ttl;
        transition select(hdr.outer.fragOffset, hdr.outer.protocol) {
            (0, PROTO_GRE):  parse_gre;
            (0, PROTO_IPIP): ipip;
            (0, PROTO_IPV6): six_in_four;
            default: accept;
        }
    }
    state ipip {
        meta.kind = tunnel_kind_t.IPIP;
        transition parse_inner_v4;
    }
    state six_in_four {
        meta.kind = tunnel_kind_t.SIXIN4;
        transition parse_inner_v6;
    }
    state parse_gre {
        pkt.extract(hdr.gre);
        verify(hdr.gre.version == 0 && hdr.gre.r == 0, error.UnsupportedGre);
        transition select(hdr.gre.c) {
            1: parse_gre_ck;
            0: gre_after_ck;
        }
    }
    state parse_gre_ck {
        pkt.extract(hdr.gre_ck);
        transition gre_after_ck;
    }
    state gre_after_ck {
        transition select(hdr.gre.k) {
            1: parse_gre_key;
            0: gre_after_key;
        }
    }
    state parse_gre_key {
        pkt.extract(hdr.gre_key);
        meta.key = hdr.gre_key.vsid ++ hdr.gre_key.flowId;
        transition gre_after_key;
    }
    state gre_after_key {
        transition select(hdr.gre.s) {
            1: parse_gre_seq;
            0: gre_payload;
        }
    }
    state parse_gre_seq {
        pkt.extract(hdr.gre_seq);
        transition gre_payload;
    }
    state gre_payload {
        meta.kind = tunnel_kind_t.GRE;
        transition select(hdr.gre.protocol) {
            ETHERTYPE_IPV4: parse_inner_v4;
            ETHERTYPE_IPV6: parse_inner_v6;
            ETHERTYPE_TEB:  parse_nvgre;
            default: accept;
        }
    }
    state parse_nvgre {
        meta.kind = tunnel_kind_t.NVGRE;
        pkt.extract(hdr.inner_eth);
        transition select(hdr.inner_eth.etherType) {
            ETHERTYPE_IPV4: parse_inner_v4;
            ETHERTYPE_IPV6: parse_inner_v6;
            default: accept;
        }
    }
    state parse_inner_v4 {
        pkt.extract(hdr.inner.v4);
        transition accept;
    }
    state parse_inner_v6 {
        pkt.extract(hdr.inner.v6);
        transition accept;
    }
}

// Combined ECN of a decapsulated packet: 0..3 are the codepoints, 4 means
// the packet must go (CE on a transport that does not know ECN).
bit<3> ecn_on_decap(in bit<2> outer, in bit<2> inner) {
    if (outer == 3) {
        if (inner == 0) {
            return 4;
        }
        return 3;
    }
    if (outer == 1 && inner == 2) {
        return 1;       // ECT(1) outside wins over ECT(0) inside
    }
    return (bit<3>) inner;
}

control Decap(inout headers_t hdr, in metadata_t meta, in dscp_mode_t mode,
              out bool must_drop) {
    apply {
        bit<2> inner_ecn = hdr.inner.v4.isValid() ? hdr.inner.v4.tos[1:0]
                                                  : hdr.inner.v6.trafficClass[1:0];
        bit<3> ecn = ecn_on_decap(meta.outer_tos[1:0], inner_ecn);
        must_drop = ecn[2:2] == 1;
        if (hdr.inner.v4.isValid()) {
            hdr.inner.v4.tos[1:0] = ecn[1:0];
            if (mode == dscp_mode_t.UNIFORM) {
                hdr.inner.v4.tos[7:2] = meta.outer_tos[7:2];
            }
            hdr.inner.v4.ttl = hdr.inner.v4.ttl |-| 1;
            hdr.ethernet.etherType = ETHERTYPE_IPV4;
        } else if (hdr.inner.v6.isValid()) {
            hdr.inner.v6.trafficClass[1:0] = ecn[1:0];
            if (mode == dscp_mode_t.UNIFORM) {
                hdr.inner.v6.trafficClass[7:2] = meta.outer_tos[7:2];
            }
            hdr.inner.v6.hopLimit = hdr.inner.v6.hopLimit |-| 1;
            hdr.ethernet.etherType = ETHERTYPE_IPV6;
        }
        if (hdr.inner_eth.isValid()) {
            // NVGRE: the tenant's own frame goes out as it came in
            hdr.ethernet = hdr.inner_eth;
            hdr.inner_eth.setInvalid();
        }
        hdr.outer.setInvalid();
        hdr.gre.setInvalid();
        hdr.gre_ck.setInvalid();
        hdr.gre_key.setInvalid();
        hdr.gre_seq.setInvalid();
    }
}

control GreControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<8>>(8, PNA_CounterType_t.PACKETS_AND_BYTES) per_kind;
    Decap() decap;
    dscp_mode_t mode = dscp_mode_t.PIPE;
    PortId_t out_port = DROP_PORT;
    bool must_drop = false;

    action terminate(PortId_t port, bit<1> uniform) {
        out_port = port;
        mode = uniform == 1 ? dscp_mode_t.UNIFORM : dscp_mode_t.PIPE;
    }
    action reject_tunnel() {
        out_port = DROP_PORT;
    }
    table termination {
        key = {
            hdr.outer.dst : exact;
            meta.kind     : exact;
            meta.key      : ternary;
        }
        actions = { terminate; reject_tunnel; }
        default_action = reject_tunnel();
        size = 1024;
    }

    action encap(ip4_t local, ip4_t remote, bit<32> key, mac_t nh_mac,
                 PortId_t port) {
        hdr.inner.v4 = hdr.outer;
        hdr.outer.tos = hdr.inner.v4.tos[7:2] ++ 2w0;   // ECN is not copied out
        hdr.outer.totalLen = hdr.inner.v4.totalLen + 28;
        hdr.outer.identification = 0;
        hdr.outer.flags = 0b010;
        hdr.outer.ttl = 64;
        hdr.outer.protocol = PROTO_GRE;
        hdr.outer.src = local;
        hdr.outer.dst = remote;
        hdr.gre.setValid();
        hdr.gre = { 0, 0, 1, 0, 0, 0, ETHERTYPE_IPV4 };
        hdr.gre_key.setValid();
        hdr.gre_key.vsid = key[31:8];
        hdr.gre_key.flowId = key[7:0];
        hdr.ethernet.src = hdr.ethernet.dst;
        hdr.ethernet.dst = nh_mac;
        out_port = port;
    }
    action bypass(PortId_t port) {
        out_port = port;
    }
    table remote_sites {
        key = { hdr.outer.dst : lpm; }
        actions = { encap; bypass; }
        default_action = bypass(HOST_PORT);
        size = 256;
    }

    apply {
        per_kind.count((bit<8>) meta.kind);
        if (istd.parser_error != error.NoError) {
            send_to_port(DROP_PORT);
            exit;
        }
        if (istd.input_port != HOST_PORT) {
            if (meta.kind == tunnel_kind_t.NONE) {
                out_port = HOST_PORT;
            } else {
                switch (termination.apply().action_run) {
                    terminate: {
                        decap.apply(hdr, meta, mode, must_drop);
                        if (must_drop) {
                            out_port = DROP_PORT;
                        }
                    }
                }
            }
        } else if (hdr.outer.isValid() && meta.kind == tunnel_kind_t.NONE) {
            if (hdr.outer.ttl > 1) {
                remote_sites.apply();
            } else {
                out_port = DROP_PORT;
            }
        }
        send_to_port(out_port);
    }
}

control GreDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // Both IPv4 headers may have changed; an invalid one is not emitted,
        // so its sum does not matter.
        ck.clear();
        ck.add({ hdr.outer.version, hdr.outer.ihl, hdr.outer.tos,
                 hdr.outer.totalLen, hdr.outer.identification,
                 hdr.outer.flags, hdr.outer.fragOffset, hdr.outer.ttl,
                 hdr.outer.protocol, hdr.outer.src, hdr.outer.dst });
        hdr.outer.hdrChecksum = ck.get();
        ck.clear();
        ck.add({ hdr.inner.v4.version, hdr.inner.v4.ihl, hdr.inner.v4.tos,
                 hdr.inner.v4.totalLen, hdr.inner.v4.identification,
                 hdr.inner.v4.flags, hdr.inner.v4.fragOffset,
                 hdr.inner.v4.ttl, hdr.inner.v4.protocol,
                 hdr.inner.v4.src, hdr.inner.v4.dst });
        hdr.inner.v4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer);
        pkt.emit(hdr.gre);
        pkt.emit(hdr.gre_ck);
        pkt.emit(hdr.gre_key);
        pkt.emit(hdr.gre_seq);
        pkt.emit(hdr.inner_eth);
        pkt.emit(hdr.inner);
    }
}

PNA_NIC(GreParser(), GreControl(), GreDeparser()) main;
