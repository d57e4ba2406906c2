// A market-data feed handler front end on the PNA NIC for a multicast feed
// of the MDP 3.0 kind: each UDP datagram carries a packet header (a
// sequence number and a sending time, little-endian) and a first message
// whose header gives its size and template id (little-endian too). The NIC
// maps each multicast group to a channel, checks the packet sequence per
// channel (a gap or a duplicate is counted, and a gap copies the packet to
// the recovery process through a mirror slot), and steers the message
// families to the cores that handle them: incremental refreshes to the
// book builder, snapshots to the recovery process, instrument definitions
// to the reference-data process. Anything else on the feed is dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const MirrorSlotId_t GAP_SLOT = (MirrorSlotId_t) 8w2;
const MirrorSessionId_t RECOVERY_SESSION = (MirrorSessionId_t) 16w4;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> protocol;
    bit<16> csum; bit<32> src; bit<32> dst;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> len; bit<16> csum; }
// Both headers in wire order; the values are little-endian.
header mdp_packet_t {
    bit<32> seqLe;
    bit<64> sendingTimeLe;
}
header mdp_message_t {
    bit<16> sizeLe;
    bit<16> blockLengthLe;
    bit<16> templateLe;
    bit<16> schemaLe;
    bit<16> versionLe;
}

struct headers_t {
    ethernet_t    eth;
    ipv4_t        ipv4;
    udp_t         udp;
    mdp_packet_t  mdp;
    mdp_message_t msg;
}

enum bit<2> family_t { OTHER = 0, INCREMENTAL = 1, SNAPSHOT = 2, DEFINITION = 3 }

struct metadata_t {
    bit<8>   channel;
    bit<32>  seq;
    bit<16>  template;
    family_t family;
}

bit<16> le16(in bit<16> v) {
    return v[7:0] ++ v[15:8];
}

bit<32> le32(in bit<32> v) {
    return v[7:0] ++ v[15:8] ++ v[23:16] ++ v[31:24];
}

error { ShortMessage }

parser MdpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        // Multicast groups (224/4) over UDP, no options.
        transition select(hdr.ipv4.dst, hdr.ipv4.ihl, hdr.ipv4.protocol) {
            (32w0xe0000000 &&& 32w0xf0000000, 5, PROTO_UDP): udp;
            default: accept;
        }
    }
    state udp {
        pkt.extract(hdr.udp);
        pkt.extract(hdr.mdp);
        pkt.extract(hdr.msg);
        meta.seq = le32(hdr.mdp.seqLe);
        meta.template = le16(hdr.msg.templateLe);
        // A message is at least its own header.
        verify(le16(hdr.msg.sizeLe) >= 10, error.ShortMessage);
        transition accept;
    }
}

control SequenceCheck(in bit<8> channel, in bit<32> seq, out bool gap, out bool stale) {
    Register<bit<32>, bit<8>>(256) next_seq;
    apply {
        bit<32> expected = next_seq.read(channel);
        gap = false;
        stale = false;
        if (expected == 0 || seq == expected) {
            next_seq.write(channel, seq + 1);
        } else if (seq > expected) {
            gap = true;
            next_seq.write(channel, seq + 1);
        } else {
            stale = true;
        }
    }
}

control MdpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    SequenceCheck() sequence;
    Counter<bit<64>, bit<8>>(256, PNA_CounterType_t.PACKETS) gaps;
    Counter<bit<64>, bit<8>>(256, PNA_CounterType_t.PACKETS) duplicates;

    action drop() { drop_packet(); }
    action set_channel(bit<8> channel) { meta.channel = channel; }
    table channels {
        key = { hdr.ipv4.dst: exact @name("group"); hdr.udp.dstPort: exact; }
        actions = { set_channel; drop; }
        const default_action = drop();
        size = 256;
    }

    action set_family(family_t f) { meta.family = f; }
    table families {
        key = { meta.template: range; }
        actions = { set_family; }
        const default_action = set_family(family_t.OTHER);
        const entries = {
            46 .. 51: set_family(family_t.INCREMENTAL);
            52 .. 53: set_family(family_t.SNAPSHOT);
            54 .. 58: set_family(family_t.DEFINITION);
        }
    }

    action to_core(PortId_t p) { send_to_port(p); }
    table steering {
        key = { meta.family: exact; meta.channel: ternary; }
        actions = { to_core; drop; }
        const default_action = drop();
        const entries = {
            (family_t.INCREMENTAL, _): to_core((PortId_t) 32w10);
            (family_t.SNAPSHOT, _):    to_core((PortId_t) 32w11);
            (family_t.DEFINITION, _):  to_core((PortId_t) 32w12);
        }
    }

    apply {
        if (istd.parser_error != error.NoError || !hdr.msg.isValid()) {
            drop();
            exit;
        }
        if (!channels.apply().hit) {
            exit;
        }
        families.apply();
        if (meta.family == family_t.INCREMENTAL) {
            bool gap;
            bool stale;
            sequence.apply(meta.channel, meta.seq, gap, stale);
            if (stale) {
                duplicates.count(meta.channel);
                drop();
                exit;
            }
            if (gap) {
                gaps.count(meta.channel);
                mirror_packet(GAP_SLOT, RECOVERY_SESSION);
            }
        }
        steering.apply();
    }
}

control MdpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.mdp);
        pkt.emit(hdr.msg);
    }
}

PNA_NIC(MdpParser(), MdpControl(), MdpDeparser()) main;
