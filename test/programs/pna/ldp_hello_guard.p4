// A guard for the discovery messages of the Label Distribution Protocol
// (RFC 5036) on the way to a label switch router's control plane. LDP
// Hellos come over UDP, to port 646 or to one the operator adds to a value
// set. The Hello's TLVs (common hello parameters, IPv4 transport address,
// configuration sequence number: each a four-byte value) are read into a
// header stack and each element is decoded by one sub-control instance
// applied to the elements in turn. Then:
//  - a link Hello must go to all-routers with a TTL of 1 (RFC 6720), and a
//    targeted Hello must come from a configured targeted peer;
//  - a neighbour (port, LSR id, label space) known to the control plane
//    takes its policy from an action profile shared by neighbours of one
//    kind; an unknown one is metered, so that discovery cannot flood;
//  - a hold time (0 meaning the default: 15 s for link, 45 s for targeted
//    Hellos) below the policy's minimum is refused, against flapping;
//  - the transport address and the configuration sequence number are
//    remembered per neighbour slot, and changes are counted; each slot
//    counts its Hellos, saturating.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> LDP_PORT = 646;
const bit<32> ALL_ROUTERS = 0xe0000002;
const bit<15> MSG_HELLO = 0x0100;
const bit<14> TLV_HELLO_PARAMS = 0x0400;
const bit<14> TLV_IPV4_TRANSPORT = 0x0401;
const bit<14> TLV_CONFIG_SEQ = 0x0402;
const PortId_t CONTROL_PORT = (PortId_t) 32w0;
const bit<32> SLOTS = 1024;

error { BadLdpVersion, NotHello, BadTlv }

enum bit<8> event_t {
    ACCEPTED        = 0,
    MALFORMED       = 1,
    BAD_LINK_HELLO  = 2,
    NOT_TARGET_PEER = 3,
    UNKNOWN_PEER    = 4,
    DISCOVERY_RATE  = 5,
    HOLD_TOO_SHORT  = 6,
    TRANSPORT_MOVED = 7,
    CONFIG_CHANGED  = 8
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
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
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header ldp_pdu_t {
    bit<16> version;
    bit<16> length;
    bit<32> lsrId;
    bit<16> labelSpace;
}

header ldp_msg_t {
    bit<1>  unknown;
    bit<15> type;
    bit<16> length;
    bit<32> id;
}

header ldp_tlv_t {
    bit<1>  unknown;
    bit<1>  forward;
    bit<14> type;
    bit<16> length;
    bit<32> value;
}

struct headers_t {
    ethernet_t   ethernet;
    ipv4_t       ipv4;
    udp_t        udp;
    ldp_pdu_t    pdu;
    ldp_msg_t    msg;
    ldp_tlv_t[4] tlvs;
}

struct hello_info_t {
    bool    has_params;
    bit<16> hold;
    bit<1>  targeted;
    bit<1>  request_targeted;
    bool    has_transport;
    bit<32> transport;
    bool    has_csn;
    bit<32> csn;
}

struct meta_t {
    hello_info_t info;
    bit<16>      min_hold;
    bit<32>      slot;
}

parser LdpParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(4) ldp_ports;
    bit<16> remaining;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            LDP_PORT: parse_ldp;
            ldp_ports: parse_ldp;
            default: accept;
        }
    }
    state parse_ldp {
        pkt.extract(hdr.pdu);
        verify(hdr.pdu.version == 1, error.BadLdpVersion);
        pkt.extract(hdr.msg);
        verify(hdr.msg.type == MSG_HELLO, error.NotHello);
        // The message length counts from after the length field.
        verify(hdr.msg.length >= 4, error.BadTlv);
        remaining = hdr.msg.length - 4;
        transition select(remaining) {
            0: accept;
            default: parse_tlv;
        }
    }
    state parse_tlv {
        pkt.extract(hdr.tlvs.next);
        verify(hdr.tlvs.last.length == 4 && remaining >= 8, error.BadTlv);
        remaining = remaining - 8;
        transition select(remaining) {
            0: accept;
            default: parse_tlv;
        }
    }
}

control ReadTlv(in ldp_tlv_t tlv, inout hello_info_t info) {
    apply {
        if (!tlv.isValid()) {
            return;
        }
        if (tlv.type == TLV_HELLO_PARAMS) {
            info.has_params = true;
            info.hold = tlv.value[31:16];
            info.targeted = tlv.value[15:15];
            info.request_targeted = tlv.value[14:14];
        } else if (tlv.type == TLV_IPV4_TRANSPORT) {
            info.has_transport = true;
            info.transport = tlv.value;
        } else if (tlv.type == TLV_CONFIG_SEQ) {
            info.has_csn = true;
            info.csn = tlv.value;
        }
    }
}

control LdpControl(inout headers_t hdr, inout meta_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, event_t>(9, PNA_CounterType_t.PACKETS) events;
    Meter<bit<32>>(1, PNA_MeterType_t.PACKETS) discovery_rate;
    Register<bit<32>, bit<32>>(SLOTS) transport_of;
    Register<bit<32>, bit<32>>(SLOTS) csn_of;
    Register<bit<16>, bit<32>>(SLOTS) hellos_of;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) slot_hash;
    ActionProfile(128) neighbour_policies;
    ReadTlv() read_tlv;

    action peer_policy(bit<16> min_hold) { meta.min_hold = min_hold; }
    table neighbours {
        key = {
            istd.input_port    : exact @name("port");
            hdr.pdu.lsrId      : exact @name("lsr_id");
            hdr.pdu.labelSpace : exact @name("label_space");
        }
        actions = { peer_policy; }
        pna_implementation = neighbour_policies;
        size = 512;
    }

    action targeted_peer() { }
    action not_targeted_peer() {
        events.count(event_t.NOT_TARGET_PEER);
        drop_packet();
    }
    table targeted_peers {
        key = { hdr.ipv4.srcAddr : lpm @name("peer"); }
        actions = { targeted_peer; not_targeted_peer; }
        const default_action = not_targeted_peer();
        size = 256;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            events.count(event_t.MALFORMED);
            drop_packet();
            return;
        }
        if (!hdr.msg.isValid() || istd.input_port == CONTROL_PORT) {
            send_to_port(istd.input_port == CONTROL_PORT ? (PortId_t) 32w1 : CONTROL_PORT);
            return;
        }
        read_tlv.apply(hdr.tlvs[0], meta.info);
        read_tlv.apply(hdr.tlvs[1], meta.info);
        read_tlv.apply(hdr.tlvs[2], meta.info);
        read_tlv.apply(hdr.tlvs[3], meta.info);
        if (!meta.info.has_params) {
            events.count(event_t.MALFORMED);
            drop_packet();
            return;
        }
        bool targeted = meta.info.targeted == 1;
        if (!targeted && (hdr.ipv4.dstAddr != ALL_ROUTERS || hdr.ipv4.ttl != 1)) {
            events.count(event_t.BAD_LINK_HELLO);
            drop_packet();
            return;
        }
        if (targeted) {
            switch (targeted_peers.apply().action_run) {
                not_targeted_peer: { return; }
                default: { }
            }
        }
        if (!neighbours.apply().hit) {
            events.count(event_t.UNKNOWN_PEER);
            if (discovery_rate.execute(0) == PNA_MeterColor_t.RED) {
                events.count(event_t.DISCOVERY_RATE);
                drop_packet();
                return;
            }
            meta.min_hold = targeted ? 16w15 : 16w3;
        }
        bit<16> hold = meta.info.hold == 0 ? (targeted ? 16w45 : 16w15) : meta.info.hold;
        if (hold < meta.min_hold) {
            events.count(event_t.HOLD_TOO_SHORT);
            drop_packet();
            return;
        }
        meta.slot = slot_hash.get_hash(32w0, { hdr.pdu.lsrId, hdr.pdu.labelSpace }, SLOTS);
        bit<32> transport = meta.info.has_transport ? meta.info.transport : hdr.ipv4.srcAddr;
        bit<32> known_transport = transport_of.read(meta.slot);
        if (known_transport != 0 && known_transport != transport) {
            events.count(event_t.TRANSPORT_MOVED);
        }
        transport_of.write(meta.slot, transport);
        if (meta.info.has_csn) {
            bit<32> known_csn = csn_of.read(meta.slot);
            if (known_csn != 0 && known_csn != meta.info.csn) {
                events.count(event_t.CONFIG_CHANGED);
            }
            csn_of.write(meta.slot, meta.info.csn);
        }
        hellos_of.write(meta.slot, hellos_of.read(meta.slot) |+| 1);
        events.count(event_t.ACCEPTED);
        send_to_port(CONTROL_PORT);
    }
}

control LdpDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(LdpParser(), LdpControl(), LdpDeparser()) main;
