// Steers GRE tunnels that arrive from the network by their key. The top
// byte of the key names the tenant and the rest a flow; a tenant table
// either spreads the tenant's tunnels over a block of ports by a hash of
// the flow or pins them to one port, and may rewrite the tenant byte.
// Tunnels with sequence numbers are checked against the last number seen
// for the tenant; late packets are counted and get IP precedence 1.
// Up to two VLAN tags may come before the IPv4 header.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_GRE = 47;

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
    bit<8>  versionIhl;
    bit<8>  tos;
    bit<16> totalLen;
    bit<16> identification;
    bit<16> flagsFrag;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header gre_t {
    bit<1>  checksumPresent;
    bit<1>  routingPresent;
    bit<1>  keyPresent;
    bit<1>  seqPresent;
    bit<9>  reserved;
    bit<3>  version;
    bit<16> protocol;
}

header gre_word_t {
    bit<32> value;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t[2]  vlan;
    ipv4_t     ipv4;
    gre_t      gre;
    gre_word_t greChecksum;
    gre_word_t greKey;
    gre_word_t greSeq;
}

struct metadata_t {
    bit<8>  tenant;
    bit<24> flow;
    bit<16> bucket;
    bit<1>  late;
}

parser SteerParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        // IPv4 without options, not a later fragment.
        transition select(hdr.ipv4.versionIhl, hdr.ipv4.flagsFrag, hdr.ipv4.protocol) {
            (0x45, 16w0 &&& 16w0x1fff, PROTO_GRE): parse_gre;
            default: accept;
        }
    }
    state parse_gre {
        pkt.extract(hdr.gre);
        transition select(hdr.gre.checksumPresent, hdr.gre.routingPresent,
                          hdr.gre.keyPresent, hdr.gre.version) {
            (1, 0, _, 0): parse_checksum;
            (0, 0, 1, 0): parse_key;
            default: accept;
        }
    }
    state parse_checksum {
        pkt.extract(hdr.greChecksum);
        transition select(hdr.gre.keyPresent) { 1: parse_key; 0: accept; }
    }
    state parse_key {
        pkt.extract(hdr.greKey);
        transition select(hdr.gre.seqPresent) { 1: parse_seq; 0: accept; }
    }
    state parse_seq {
        pkt.extract(hdr.greSeq);
        transition accept;
    }
}

control SteerControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) flow_hash;
    Register<bit<32>, bit<8>>(256) last_seq;
    Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS) late_packets;
    // Ages the outer header once per tunnel hop, never below one.
    action age(inout bit<8> ttl) { ttl = ttl > 1 ? ttl - 1 : ttl; }
    @name("spread")
    action steer_hash(bit<16> firstPort, bit<16> span, bit<8> newTenant) {
        meta.bucket = flow_hash.get_hash(firstPort, { meta.flow, hdr.ipv4.srcAddr }, span);
        hdr.greKey.value = newTenant ++ meta.flow;
        send_to_port((PortId_t) (16w0 ++ meta.bucket));
    }
    @name("pin")
    action steer_fixed(PortId_t port) { send_to_port(port); }
    action refuse() { exit; }
    table tenants {
        key = {
            meta.tenant            : exact    @name("tenant");
            hdr.vlan[0].vid        : ternary  @name("outer_vid");
            hdr.vlan[1].isValid()  : optional @name("double_tagged");
        }
        actions = { steer_hash; steer_fixed; refuse; }
        default_action = steer_fixed((PortId_t) 32w2);
        const entries = {
            (8w0, _, false)            : refuse();
            (8w1, 12w100, false)       : steer_hash(16w8, 16w4, 8w1);
            (8w1, _, true)             : steer_hash(16w16, 16w8, 8w0x81);
            (8w2, 12w0 &&& 12w0xf00, _) : steer_fixed((PortId_t) 32w5);
        }
        size = 256;
    }
    apply {
        if (!hdr.greKey.isValid()) { return; }
        meta.tenant = hdr.greKey.value[31:24];
        meta.flow = hdr.greKey.value[23:0];
        meta.late = 0;
        if (hdr.greSeq.isValid()) {
            bit<32> ahead = hdr.greSeq.value - last_seq.read(meta.tenant);
            if (ahead == 0 || ahead[31:31] == 1) {
                meta.late = 1;
                late_packets.count(meta.tenant);
            } else {
                last_seq.write(meta.tenant, hdr.greSeq.value);
            }
        }
        switch (tenants.apply().action_run) {
            steer_hash:
            steer_fixed: {
                age(hdr.ipv4.ttl);
                if (meta.late == 1 && hdr.ipv4.tos[7:5] != 7) {
                    hdr.ipv4.tos = 3w1 ++ hdr.ipv4.tos[4:0];
                }
            }
        }
    }
}

control SteerDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // The TTL and TOS may have changed.
        ck.clear();
        ck.add({hdr.ipv4.versionIhl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                hdr.ipv4.identification, hdr.ipv4.flagsFrag, hdr.ipv4.ttl,
                hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.gre);
        pkt.emit(hdr.greChecksum);
        pkt.emit(hdr.greKey);
        pkt.emit(hdr.greSeq);
    }
}

PNA_NIC(SteerParser(), SteerControl(), SteerDeparser()) main;
