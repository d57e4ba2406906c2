// An SNMP guard on the NIC of a host that runs an SNMP agent (UDP 161)
// and a trap receiver (UDP 162). The parser walks the BER encoding of
// SNMPv1/v2c messages: the message SEQUENCE, the version, the community
// string (up to 32 octets, its first eight also read ahead as a key) and
// the PDU header with its three leading INTEGERs (request-id, then
// error-status/non-repeaters and error-index/max-repetitions). BER lengths
// and integers of one to four octets are read by two sub-parsers into
// header unions. The control refuses the default communities outright,
// then looks the community up per management zone (the sender's prefix
// and, optionally, the port it came in on): only some zones may set,
// GetBulk requests may ask for a bounded number of repetitions, and walks
// are metered per zone. SNMPv3 is passed to the agent from known zones
// only. Traps are spread over the trap receiver's workers by the agent's
// address. Whatever is refused goes to a discard vport that the host
// drains; refusals are counted per reason in a register.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> SNMP_PORT = 161;
const bit<16> SNMP_TRAP_PORT = 162;

const bit<8> BER_INTEGER = 0x02;  const bit<8> BER_OCTETS = 0x04;  const bit<8> BER_SEQUENCE = 0x30;
const bit<8> PDU_GET_NEXT = 0xa1; const bit<8> PDU_SET = 0xa3;     const bit<8> PDU_GET_BULK = 0xa5;

const PortId_t UPLINK_PORT    = (PortId_t) 32w0;
const PortId_t HOST_VPORT     = (PortId_t) 32w0x10;
const PortId_t DISCARD_VPORT  = (PortId_t) 32w0x1f;
const bit<32>  TRAP_VPORT_BASE = 0x20;
const bit<32>  TRAP_WORKERS    = 4;

typedef bit<4> Zone_t;
const Zone_t ZONE_OTHER = 0;

enum bit<8> Reason {
    NONE = 0, DEFAULT_COMMUNITY = 1, UNKNOWN_COMMUNITY = 2, WRITE_DENIED = 3,
    BULK_TOO_LARGE = 4, WALK_RATE = 5, MALFORMED = 6, V3_STRANGER = 7
}

error { BadIpv4Checksum, BerLengthTooLong, BerNotSequence, BadInteger, BadCommunity }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }

header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> diffserv; bit<16> totalLen; bit<16> identification;
    bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    bit<32> srcAddr; bit<32> dstAddr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }

// Identifier octet and first length octet of a BER element.
header ber_head_t { bit<8> tag; bit<1> longForm; bit<7> len; }
header ber_len1_t { bit<8> len; }
header ber_len2_t { bit<16> len; }
header_union ber_len_ext_t { ber_len1_t one; ber_len2_t two; }

header int1_t { bit<8> v; }
header int2_t { bit<16> v; }
header int3_t { bit<24> v; }
header int4_t { bit<32> v; }
header_union ber_int_t { int1_t b1; int2_t b2; int3_t b3; int4_t b4; }

header version_t { bit<8> tag; bit<8> len; bit<8> value; }
header community_t { varbit<256> name; }

struct headers_t {
    ethernet_t    ethernet;  ipv4_t ipv4;  udp_t udp;
    ber_head_t    msg;
    ber_len_ext_t msgLen;
    version_t     version;
    ber_head_t    communityHead;
    community_t   community;
    ber_head_t    pdu;
    ber_len_ext_t pduLen;
    ber_head_t    reqIdHead;   ber_int_t reqId;
    ber_head_t    secondHead;  ber_int_t second;   // error-status, or non-repeaters
    ber_head_t    thirdHead;   ber_int_t third;    // error-index, or max-repetitions
}

struct metadata_t {
    bit<64> communityKey;       // the first eight octets, zero-padded
    bit<8>  communityLen;
    Zone_t  zone;
    bool    mayWrite;
    bit<32> maxBulk;
    Reason  reason;
    PNA_MeterColor_t colour;
}

// The value of a BER integer of one to four octets (read as unsigned: the
// fields checked here are never negative in a sane request).
bit<32> ber_value(in ber_int_t i) {
    return i.b1.isValid() ? (bit<32>) i.b1.v
         : i.b2.isValid() ? (bit<32>) i.b2.v
         : i.b3.isValid() ? (bit<32>) i.b3.v
         : i.b4.v;
}

parser BerHeader(packet_in pkt, out ber_head_t head, out ber_len_ext_t ext) {
    state start {
        pkt.extract(head);
        verify(head.longForm == 0 || head.len <= 2, error.BerLengthTooLong);
        transition select(head.longForm, head.len) {
            (1, 1): one;
            (1, 2): two;
            default: accept;
        }
    }
    state one { pkt.extract(ext.one); transition accept; }
    state two { pkt.extract(ext.two); transition accept; }
}

parser BerInteger(packet_in pkt, out ber_head_t head, out ber_int_t value) {
    state start {
        pkt.extract(head);
        verify(head.tag == BER_INTEGER && head.longForm == 0 && head.len != 0
               && head.len <= 4, error.BadInteger);
        transition select(head.len) { 1: b1; 2: b2; 3: b3; default: b4; }
    }
    state b1 { pkt.extract(value.b1); transition accept; }
    state b2 { pkt.extract(value.b2); transition accept; }
    state b3 { pkt.extract(value.b3); transition accept; }
    state b4 { pkt.extract(value.b4); transition accept; }
}

parser SnmpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ipck;
    BerHeader() ber_header;
    BerInteger() ber_integer;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        ipck.clear();
        ipck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.totalLen,
                   hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                   hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        verify(ipck.get() == hdr.ipv4.hdrChecksum, error.BadIpv4Checksum);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        // 161 and 162 alike
        transition select(hdr.udp.dstPort) { SNMP_PORT &&& 0xfffe: parse_message; default: accept; }
    }
    state parse_message {
        ber_header.apply(pkt, hdr.msg, hdr.msgLen);
        verify(hdr.msg.tag == BER_SEQUENCE, error.BerNotSequence);
        pkt.extract(hdr.version);
        verify(hdr.version.tag == BER_INTEGER && hdr.version.len == 1, error.BadInteger);
        transition select(hdr.version.value) {
            0 &&& 0xfe: parse_community;    // v1 and v2c
            default: accept;                // v3 carries no community
        }
    }
    state parse_community {
        pkt.extract(hdr.communityHead);
        verify(hdr.communityHead.tag == BER_OCTETS && hdr.communityHead.longForm == 0
               && hdr.communityHead.len != 0 && hdr.communityHead.len <= 32,
               error.BadCommunity);
        meta.communityLen = 1w0 ++ hdr.communityHead.len;
        // A PDU always follows, so eight octets can be read ahead even of
        // a short community; the key masks off the octets beyond it.
        bit<64> ahead = pkt.lookahead<bit<64>>();
        bit<6> shortBy = meta.communityLen >= 8 ? 6w0 : (bit<6>) (8 - meta.communityLen);
        meta.communityKey = ahead & ~((64w1 << (shortBy << 3)) - 1);
        pkt.extract(hdr.community, (bit<32>) hdr.communityHead.len << 3);
        ber_header.apply(pkt, hdr.pdu, hdr.pduLen);
        transition select(hdr.pdu.tag) {
            0xa0 .. 0xa3: parse_integers;   // Get, GetNext, Response, Set
            0xa5 .. 0xa8: parse_integers;   // GetBulk, Inform, Trap, Report
            default: accept;                // the SNMPv1 Trap has its own form
        }
    }
    state parse_integers {
        ber_integer.apply(pkt, hdr.reqIdHead, hdr.reqId);
        ber_integer.apply(pkt, hdr.secondHead, hdr.second);
        ber_integer.apply(pkt, hdr.thirdHead, hdr.third);
        transition accept;
    }
}

control SnmpControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, Reason>(8) refusals;
    Meter<Zone_t>(16, PNA_MeterType_t.PACKETS) walk_rate;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) trap_hash;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) policy_hits;

    action set_zone(Zone_t zone, bit<1> may_write) { meta.zone = zone; meta.mayWrite = may_write == 1; }
    table managers {
        key = {
            hdr.ipv4.srcAddr : lpm @name("source");
            istd.input_port  : optional @name("port");
        }
        actions = { set_zone; }
        default_action = set_zone(ZONE_OTHER, 0);
        size = 1024;
    }

    action refuse(Reason reason) { meta.reason = reason; }
    table default_communities {
        key = {
            meta.communityLen : exact @name("length");
            meta.communityKey : ternary @name("head");
        }
        actions = { refuse; NoAction; }
        const default_action = NoAction();
        const entries = {
            (6, 0x7075626c69630000 &&& 0xffffffffffff0000) : refuse(Reason.DEFAULT_COMMUNITY);
            (7, 0x7072697661746500 &&& 0xffffffffffffff00) : refuse(Reason.DEFAULT_COMMUNITY);
        }
    }

    action permit(bit<32> max_bulk) { policy_hits.count(); meta.maxBulk = max_bulk; }
    action deny(Reason reason) { policy_hits.count(); meta.reason = reason; }
    // Communities are secret, so the controller fills this; the length
    // range lets one entry cover the communities of a naming scheme.
    table community_policy {
        key = {
            meta.zone          : exact @name("zone");
            hdr.version.value  : exact @name("version");
            meta.communityLen  : range @name("length");
            meta.communityKey  : ternary @name("head");
            hdr.pdu.tag        : ternary @name("pdu");
        }
        actions = { permit; deny; }
        default_action = deny(Reason.UNKNOWN_COMMUNITY);
        pna_direct_counter = policy_hits;
        size = 2048;
    }

    apply {
        if (istd.input_port != UPLINK_PORT) {
            send_to_port(UPLINK_PORT);
            return;
        }
        send_to_port(HOST_VPORT);
        if (!hdr.msg.isValid()) {
            if (hdr.udp.isValid() && (hdr.udp.dstPort & 0xfffe) == SNMP_PORT) {
                send_to_port(DISCARD_VPORT);    // cut short
            }
            return;
        }
        managers.apply();
        if (istd.parser_error != error.NoError) {
            meta.reason = Reason.MALFORMED;
        } else if (!hdr.communityHead.isValid()) {
            if (meta.zone == ZONE_OTHER) {
                meta.reason = Reason.V3_STRANGER;
            }
        } else if (!default_communities.apply().hit) {
            community_policy.apply();
        }
        if (meta.reason == Reason.NONE && hdr.pdu.isValid()) {
            if (hdr.pdu.tag == PDU_SET && !meta.mayWrite) {
                meta.reason = Reason.WRITE_DENIED;
            } else if (hdr.pdu.tag == PDU_GET_BULK && ber_value(hdr.third) > meta.maxBulk) {
                meta.reason = Reason.BULK_TOO_LARGE;
            } else if (hdr.pdu.tag == PDU_GET_NEXT || hdr.pdu.tag == PDU_GET_BULK) {
                meta.colour = walk_rate.execute(meta.zone);
                meta.reason = meta.colour == PNA_MeterColor_t.RED ? Reason.WALK_RATE : Reason.NONE;
            }
        }
        if (meta.reason != Reason.NONE) {
            refusals.write(meta.reason, refusals.read(meta.reason) + 1);
            send_to_port(DISCARD_VPORT);
        } else if (hdr.udp.dstPort == SNMP_TRAP_PORT) {
            bit<32> worker = trap_hash.get_hash(TRAP_VPORT_BASE, { hdr.ipv4.srcAddr },
                                                TRAP_WORKERS);
            send_to_port((PortId_t) worker);
        }
    }
}

control SnmpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        // Nothing is changed: the message leaves as it came.
        pkt.emit(hdr);
    }
}

PNA_NIC(SnmpParser(), SnmpControl(), SnmpDeparser()) main;
