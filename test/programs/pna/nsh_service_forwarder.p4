// A Network Service Header (RFC 8300) service function forwarder on the PNA NIC.
// Frames carry Ethernet (maybe one VLAN tag), the NSH base header, the service
// path header and either the fixed MD type 1 context or a list of MD type 2
// TLVs. The TLV area is parsed word by word into one header stack (so that it
// is emitted back unchanged and in order); the parser peeks at each TLV header
// to learn its length and to pick up a tenant context TLV. The forwarder looks
// (SPI, SI) up, decrements SI on behalf of an NSH-unaware service function,
// discards packets whose SI reaches 0, counts hits per path entry, records the
// last SI seen per path in a register and picks one of several equal-cost next
// hops by a hash of the inner flow.
#include <core.p4>
#include <pna.p4>

typedef bit<48> MacAddr_t;
typedef bit<24> Spi_t;
typedef bit<8>  Si_t;
typedef bit<10> PathIdx_t;
type    bit<16> HopGroup_t;

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_NSH  = 0x894F;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86DD;
const bit<8>  IPPROTO_TCP = 6;
const bit<8>  IPPROTO_UDP = 17;

const bit<6>  NSH_MD1_LENGTH = 6;       // base + path + 4 context words
const bit<6>  NSH_FIXED_WORDS = 2;      // base + path
const bit<16> TLV_CLASS_TENANT = 0x0105;
const bit<8>  TLV_TYPE_TENANT  = 0x01;

#define MAX_MD2_WORDS 16
const bit<32> PATH_SLOTS = 1024;
const PortId_t SINK_PORT = (PortId_t)32w0xfe;   // vport whose traffic is discarded
const PortId_t OAM_PORT  = (PortId_t)32w0xfd;   // vport of the local OAM agent

enum bit<4> NshMdType_t {
    RESERVED     = 0x0,
    MD1          = 0x1,
    MD2          = 0x2,
    EXPERIMENTAL = 0xF
}

enum bit<8> NshNextProto_t {
    IPV4     = 0x01,
    IPV6     = 0x02,
    ETHERNET = 0x03,
    NSH      = 0x04,
    MPLS     = 0x05
}

error {
    NshBadVersion,
    NshBadLength,
    NshTlvOverrun
}

header ethernet_t {
    MacAddr_t dstAddr;
    MacAddr_t srcAddr;
    bit<16>   etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> etherType;
}

header nsh_base_t {
    bit<2>         version;
    bit<1>         oam;
    bit<1>         unused1;
    bit<6>         ttl;
    bit<6>         length;     // in 4-byte words, base header included
    bit<4>         unused2;
    NshMdType_t    mdType;
    NshNextProto_t nextProto;
}

header nsh_path_t {
    Spi_t spi;
    Si_t  si;
}

header nsh_md1_t {
    bit<32> platform;
    bit<32> shared;
    bit<32> service;
    bit<32> tenant;
}

// The header of one MD type 2 TLV; only ever read with lookahead.
header nsh_tlv_t {
    bit<16> mdClass;
    bit<8>  tlvType;
    bit<1>  unassigned;
    bit<7>  len;               // value length in bytes, padded to 4
}

header nsh_word_t {
    bit<32> data;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  dscpEcn;
    bit<16> totalLen;
    bit<16> identification;
    bit<16> flagsFrag;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header_union inner_ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

header l4_ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t               outer_eth;
    vlan_t                   outer_vlan;
    nsh_base_t               nsh;
    nsh_path_t               path;
    nsh_md1_t                md1;
    nsh_word_t[MAX_MD2_WORDS] md2;
    ethernet_t               inner_eth;
    inner_ip_t               inner_ip;
    l4_ports_t               inner_l4;
}

struct flow_key_t {
    bit<32> src;
    bit<32> dst;
    bit<8>  proto;
    bit<16> srcPort;
    bit<16> dstPort;
}

struct metadata_t {
    bit<8>     md_words_left;   // words of the MD2 area not parsed yet
    bit<8>     tlv_words_left;  // value words of the current TLV not parsed yet
    bit<32>    tenant;
    HopGroup_t group;
    bit<16>    group_size;
    bit<16>    member;
    PathIdx_t  path_idx;
    NshNextProto_t inner_proto;
    flow_key_t flow;
}

// Number of 4-byte words that hold a TLV value of `len` bytes.
bit<8> tlv_value_words(in bit<7> len) {
    return ((bit<8>)len + 3) >> 2;
}

// Fold a 128-bit IPv6 address into 32 bits for the flow hash.
bit<32> fold128(in bit<128> a) {
    return a[127:96] ^ a[95:64] ^ a[63:32] ^ a[31:0];
}

// The EtherType that announces what follows the outer Ethernet header.
void set_ethertype(inout ethernet_t eth, inout vlan_t vlan, in bit<16> etype) {
    if (vlan.isValid()) {
        vlan.etherType = etype;
    } else {
        eth.etherType = etype;
    }
}

parser SffParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.outer_eth);
        transition select(hdr.outer_eth.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_NSH:  check_nsh;
            default:        accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.outer_vlan);
        transition select(hdr.outer_vlan.etherType) {
            ETHERTYPE_NSH: check_nsh;
            default:       accept;
        }
    }
    // Only version 0 is defined: look at the top two bits before extracting.
    state check_nsh {
        transition select(pkt.lookahead<bit<16>>()) {
            16w0x0000 &&& 16w0xC000: parse_nsh;
            default:                 bad_version;
        }
    }
    state bad_version {
        verify(false, error.NshBadVersion);
        transition accept;
    }
    state parse_nsh {
        pkt.extract(hdr.nsh);
        pkt.extract(hdr.path);
        transition select(hdr.nsh.mdType, hdr.nsh.length) {
            (NshMdType_t.MD1, NSH_MD1_LENGTH): parse_md1;
            (NshMdType_t.MD2, NSH_FIXED_WORDS): parse_inner;
            (NshMdType_t.MD2, 3 .. 63):         start_md2;
            default:                            bad_length;
        }
    }
    state bad_length {
        verify(false, error.NshBadLength);
        transition accept;
    }
    state parse_md1 {
        pkt.extract(hdr.md1);
        meta.tenant = hdr.md1.tenant;
        transition parse_inner;
    }
    state start_md2 {
        meta.md_words_left = (bit<8>)(hdr.nsh.length - NSH_FIXED_WORDS);
        verify(meta.md_words_left <= MAX_MD2_WORDS, error.NshBadLength);
        transition next_tlv;
    }
    state next_tlv {
        transition select(meta.md_words_left) {
            0:       parse_inner;
            default: parse_tlv;
        }
    }
    state parse_tlv {
        nsh_tlv_t tlv = pkt.lookahead<nsh_tlv_t>();
        meta.tlv_words_left = tlv_value_words(tlv.len);
        verify(meta.tlv_words_left < meta.md_words_left, error.NshTlvOverrun);
        meta.md_words_left = meta.md_words_left - 1 - meta.tlv_words_left;
        pkt.extract(hdr.md2.next);
        transition select(tlv.mdClass, tlv.tlvType, meta.tlv_words_left) {
            (TLV_CLASS_TENANT, TLV_TYPE_TENANT, 1): parse_tenant;
            (_, _, 0):                              next_tlv;
            default:                                parse_tlv_word;
        }
    }
    state parse_tenant {
        meta.tenant = pkt.lookahead<bit<32>>();
        transition parse_tlv_word;
    }
    state parse_tlv_word {
        pkt.extract(hdr.md2.next);
        meta.tlv_words_left = meta.tlv_words_left - 1;
        transition select(meta.tlv_words_left) {
            0:       next_tlv;
            default: parse_tlv_word;
        }
    }
    state parse_inner {
        transition select(hdr.nsh.nextProto) {
            NshNextProto_t.ETHERNET: parse_inner_eth;
            NshNextProto_t.IPV4:     parse_inner_v4;
            NshNextProto_t.IPV6:     parse_inner_v6;
            default:                 accept;
        }
    }
    state parse_inner_eth {
        pkt.extract(hdr.inner_eth);
        transition select(hdr.inner_eth.etherType) {
            ETHERTYPE_IPV4: parse_inner_v4;
            ETHERTYPE_IPV6: parse_inner_v6;
            default:        accept;
        }
    }
    state parse_inner_v4 {
        pkt.extract(hdr.inner_ip.v4);
        verify(hdr.inner_ip.v4.ihl >= 5, error.HeaderTooShort);
        pkt.advance((bit<32>)(hdr.inner_ip.v4.ihl - 5) << 5);
        // Only first fragments (offset 0) carry the ports.
        transition select(hdr.inner_ip.v4.flagsFrag, hdr.inner_ip.v4.protocol) {
            (16w0 &&& 16w0x1FFF, IPPROTO_TCP): parse_inner_l4;
            (16w0 &&& 16w0x1FFF, IPPROTO_UDP): parse_inner_l4;
            default:                           accept;
        }
    }
    state parse_inner_v6 {
        pkt.extract(hdr.inner_ip.v6);
        transition select(hdr.inner_ip.v6.nextHdr) {
            IPPROTO_TCP: parse_inner_l4;
            IPPROTO_UDP: parse_inner_l4;
            default:     accept;
        }
    }
    state parse_inner_l4 {
        pkt.extract(hdr.inner_l4);
        transition accept;
    }
}

control SffControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) hop_hash;
    Register<Si_t, PathIdx_t>(PATH_SLOTS) last_si;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) path_hits;

    // The NIC has no drop: discarded packets go to a sink vport, stripped.
    action discard() {
        hdr.nsh.setInvalid();
        hdr.path.setInvalid();
        hdr.md1.setInvalid();
        send_to_port(SINK_PORT);
    }

    @name("sff.forward_to_group")
    action forward_to_group(HopGroup_t group, bit<16> members, PathIdx_t idx) {
        path_hits.count();
        meta.group = group;
        meta.group_size = members;
        meta.path_idx = idx;
        hdr.path.si = hdr.path.si - 1;
        hdr.nsh.ttl = hdr.nsh.ttl - 1;
        last_si.write(idx, hdr.path.si);
    }

    // The last service function has run: take the NSH off and deliver.
    @name("sff.end_of_chain")
    action end_of_chain(PathIdx_t idx, PortId_t port, MacAddr_t dmac) {
        path_hits.count();
        meta.path_idx = idx;
        meta.inner_proto = hdr.nsh.nextProto;
        last_si.write(idx, hdr.path.si);
        hdr.nsh.setInvalid();
        hdr.path.setInvalid();
        hdr.md1.setInvalid();
        hdr.md2.pop_front(MAX_MD2_WORDS);
        hdr.outer_eth.dstAddr = dmac;
        send_to_port(port);
    }

    @name("sff.unknown_path")
    action unknown_path() {
        path_hits.count();
        discard();
    }

    @name("sff.path")
    table sff_path {
        key = {
            hdr.path.spi : exact @name("spi");
            hdr.path.si  : exact @name("si");
        }
        actions = { forward_to_group; end_of_chain; unknown_path; }
        const default_action = unknown_path();
        pna_direct_counter = path_hits;
        size = 8192;
    }

    @name("sff.set_next_hop")
    action set_next_hop(PortId_t port, MacAddr_t smac, MacAddr_t dmac) {
        hdr.outer_eth.srcAddr = smac;
        hdr.outer_eth.dstAddr = dmac;
        send_to_port(port);
    }

    @name("sff.next_hop")
    table next_hop {
        key = {
            meta.group  : exact @name("group");
            meta.member : exact @name("member");
        }
        actions = { set_next_hop; @defaultonly discard; }
        const default_action = discard();
        size = 16384;
    }

    apply {
        if (!hdr.nsh.isValid() || !hdr.path.isValid() ||
            istd.parser_error != error.NoError) {
            discard();
        } else {
            if (hdr.path.si == 0) {
                discard();
                exit;
            }
            // OAM packets and packets at the end of their hop limit go to the agent.
            if (hdr.nsh.oam == 1 || hdr.nsh.ttl <= 1) {
                send_to_port(OAM_PORT);
                exit;
            }

            if (hdr.inner_ip.v4.isValid()) {
                meta.flow.src   = hdr.inner_ip.v4.srcAddr;
                meta.flow.dst   = hdr.inner_ip.v4.dstAddr;
                meta.flow.proto = hdr.inner_ip.v4.protocol;
            } else if (hdr.inner_ip.v6.isValid()) {
                meta.flow.src   = fold128(hdr.inner_ip.v6.srcAddr);
                meta.flow.dst   = fold128(hdr.inner_ip.v6.dstAddr);
                meta.flow.proto = hdr.inner_ip.v6.nextHdr;
            } else if (hdr.inner_eth.isValid()) {
                meta.flow.src   = hdr.inner_eth.srcAddr[31:0];
                meta.flow.dst   = hdr.inner_eth.dstAddr[31:0];
                meta.flow.proto = 0;
            }
            if (hdr.inner_l4.isValid()) {
                meta.flow.srcPort = hdr.inner_l4.srcPort;
                meta.flow.dstPort = hdr.inner_l4.dstPort;
            }

            switch (sff_path.apply().action_run) {
                forward_to_group: {
                    if (hdr.path.si == 0 || meta.group_size == 0) {
                        // the index ran out (or the group is empty): the chain is broken
                        discard();
                    } else {
                        meta.member = hop_hash.get_hash(16w0,
                                { meta.flow, hdr.path.spi, meta.tenant },
                                meta.group_size);
                        next_hop.apply();
                    }
                }
                end_of_chain: {
                    if (meta.inner_proto == NshNextProto_t.ETHERNET) {
                        // the inner frame is delivered as it is
                        hdr.outer_eth.setInvalid();
                        hdr.outer_vlan.setInvalid();
                    } else if (meta.inner_proto == NshNextProto_t.IPV6) {
                        set_ethertype(hdr.outer_eth, hdr.outer_vlan, ETHERTYPE_IPV6);
                    } else {
                        set_ethertype(hdr.outer_eth, hdr.outer_vlan, ETHERTYPE_IPV4);
                    }
                }
            }
        }
    }
}

control SffDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.outer_eth);
        pkt.emit(hdr.outer_vlan);
        pkt.emit(hdr.nsh);
        pkt.emit(hdr.path);
        pkt.emit(hdr.md1);
        pkt.emit(hdr.md2);
        pkt.emit(hdr.inner_eth);
        pkt.emit(hdr.inner_ip);
        pkt.emit(hdr.inner_l4);
    }
}

PNA_NIC(SffParser(), SffControl(), SffDeparser()) main;
