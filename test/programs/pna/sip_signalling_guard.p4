// Guards the SIP signalling that reaches a session border controller on the
// host. SIP over UDP is recognised on the ports a value set holds, over
// IPv4 or IPv6 and behind up to two VLAN tags. The parser reads the start
// of each message ahead: requests are classed by their method token, and
// responses have their status line extracted so that the three-digit code
// can be turned into a number. Requests from the network are policed per
// source and method (an indirect meter indexed by a hash of the source),
// unless the source is a trusted peer (an LPM table counting its hits).
// Authentication failures that the host sends back are counted per peer in
// a register with saturating arithmetic; a peer past the limit is refused,
// and the request that crosses the limit is mirrored to the CPU. Accepted
// signalling is marked CS3 and steered to the host queue its method picks.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_QINQ = 0x88a8;
const bit<8>  PROTO_UDP = 17;
const bit<6>  DSCP_CS3 = 24;

// The host's vports are numbered from here on; lower ports face the network.
const PortIdUint_t FIRST_VPORT = 0x100;
const PortId_t DEFAULT_QUEUE = (PortId_t) 32w0x100;
const MirrorSlotId_t ALERT_SLOT = (MirrorSlotId_t) 8w1;
const MirrorSessionId_t ALERT_SESSION = (MirrorSessionId_t) 16w7;

#define PEER_SLOTS 4096
const bit<8> FAILURE_LIMIT = 20;

error { BadIpHeader, BadStatusLine }

enum bit<8> Method_t {
    NONE = 0, INVITE = 1, REGISTER = 2, ACK = 3, BYE = 4, CANCEL = 5,
    OPTIONS = 6, OTHER = 7, RESPONSE = 8
}

enum bit<4> StatusClass_t {
    NONE = 0, PROVISIONAL = 1, SUCCESS = 2, REDIRECT = 3, AUTH_FAILED = 4,
    CLIENT = 5, SERVER = 6
}

enum bit<8> Reason_t { NONE = 0, RATE = 1, BLOCKED = 2, METHOD = 3, MALFORMED = 4 }

typedef bit<12> PeerSlot_t;
typedef bit<10> StatusCode_t;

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
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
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

header ipv6_t {
    bit<4>   version;
    bit<6>   dscp;
    bit<2>   ecn;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header_union ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> len;
    bit<16> checksum;
}

// "SIP/2.0 " followed by the status code and its space.
header sip_status_t {
    bit<64> version;
    bit<24> code;
    bit<8>  space;
}

struct headers_t {
    ethernet_t   eth;
    vlan_t[2]    vlan;
    ip_t         ip;
    udp_t        udp;
    sip_status_t status;
}

struct endpoint_t {
    bit<128> addr;
    bit<16>  port;
}

struct sip_info_t {
    Method_t      method;
    StatusCode_t  code;
    StatusClass_t cls;
}

struct metadata_t {
    sip_info_t sip;
    endpoint_t src;
    endpoint_t dst;
    bool       from_net;
    bool       trusted;
    PeerSlot_t slot;
    Reason_t   reason;
}

parser SipParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(4) sip_ports;

    state start {
        meta.sip.method = Method_t.NONE;
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_QINQ: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ip.v4);
        verify(hdr.ip.v4.version == 4 && hdr.ip.v4.ihl == 5, error.BadIpHeader);
        transition select(hdr.ip.v4.fragOffset, hdr.ip.v4.protocol) {
            (0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ip.v6);
        transition select(hdr.ip.v6.nextHdr) {
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            sip_ports: parse_sip;
            default: check_source_port;
        }
    }
    state check_source_port {
        transition select(hdr.udp.srcPort) {
            sip_ports: parse_sip;
            default: accept;
        }
    }
    // The first eight bytes name the method, or start a status line.
    state parse_sip {
        transition select(pkt.lookahead<bit<64>>()) {
            0x5349502f322e3020: parse_status;                       // "SIP/2.0 "
            0x494e564954452000 &&& 0xffffffffffffff00: is_invite;   // "INVITE "
            0x5245474953544552: is_register;                        // "REGISTER"
            0x41434b2000000000 &&& 0xffffffff00000000: is_ack;      // "ACK "
            0x4259452000000000 &&& 0xffffffff00000000: is_bye;      // "BYE "
            0x43414e43454c2000 &&& 0xffffffffffffff00: is_cancel;   // "CANCEL "
            0x4f5054494f4e5320: is_options;                         // "OPTIONS "
            default: is_other;
        }
    }
    state is_invite   { meta.sip.method = Method_t.INVITE;   transition accept; }
    state is_register { meta.sip.method = Method_t.REGISTER; transition accept; }
    state is_ack      { meta.sip.method = Method_t.ACK;      transition accept; }
    state is_bye      { meta.sip.method = Method_t.BYE;      transition accept; }
    state is_cancel   { meta.sip.method = Method_t.CANCEL;   transition accept; }
    state is_options  { meta.sip.method = Method_t.OPTIONS;  transition accept; }
    state is_other    { meta.sip.method = Method_t.OTHER;    transition accept; }
    state parse_status {
        pkt.extract(hdr.status);
        verify(hdr.status.space == 0x20, error.BadStatusLine);
        meta.sip.method = Method_t.RESPONSE;
        transition accept;
    }
}

control SipControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Hash<PeerSlot_t>(PNA_HashAlgorithm_t.CRC16) peer_hash;
    Meter<bit<13>>(2 * PEER_SLOTS, PNA_MeterType_t.PACKETS) request_rate;
    Register<bit<8>, PeerSlot_t>(PEER_SLOTS) auth_failures;
    Counter<bit<32>, Reason_t>(8, PNA_CounterType_t.PACKETS) refusals;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) peer_hits;

    action trust() {
        peer_hits.count();
        meta.trusted = true;
    }
    action untrusted() {
        peer_hits.count();
        meta.trusted = false;
    }
    table trusted_peers {
        key = { meta.src.addr : lpm @name("peer"); }
        actions = { trust; untrusted; }
        const default_action = untrusted();
        pna_direct_counter = peer_hits;
        size = 1024;
    }

    action set_class(StatusClass_t c) { meta.sip.cls = c; }
    table status_class {
        key = { meta.sip.code : range @name("code"); }
        actions = { set_class; }
        const default_action = set_class(StatusClass_t.NONE);
        const entries = {
            (StatusCode_t) 100 .. (StatusCode_t) 199 : set_class(StatusClass_t.PROVISIONAL);
            (StatusCode_t) 200 .. (StatusCode_t) 299 : set_class(StatusClass_t.SUCCESS);
            (StatusCode_t) 300 .. (StatusCode_t) 399 : set_class(StatusClass_t.REDIRECT);
            (StatusCode_t) 401 .. (StatusCode_t) 401 : set_class(StatusClass_t.AUTH_FAILED);
            (StatusCode_t) 403 .. (StatusCode_t) 403 : set_class(StatusClass_t.AUTH_FAILED);
            (StatusCode_t) 407 .. (StatusCode_t) 407 : set_class(StatusClass_t.AUTH_FAILED);
            (StatusCode_t) 400 .. (StatusCode_t) 499 : set_class(StatusClass_t.CLIENT);
            (StatusCode_t) 500 .. (StatusCode_t) 699 : set_class(StatusClass_t.SERVER);
        }
        size = 16;
    }

    action steer(PortId_t queue) {
        send_to_port(queue);
    }
    action police(PortId_t queue) {
        send_to_port(queue);
        meta.reason = Reason_t.RATE;
    }
    action refuse(Reason_t why) {
        meta.reason = why;
    }
    table method_policy {
        key = {
            meta.sip.method  : exact @name("method");
            meta.trusted     : exact @name("trusted");
            meta.dst.port    : range @name("port");
        }
        actions = { steer; police; refuse; }
        default_action = steer(DEFAULT_QUEUE);
        const entries = {
            (Method_t.INVITE,   false, 0 .. 65535) : police((PortId_t) 32w0x101);
            (Method_t.REGISTER, false, 0 .. 65535) : police((PortId_t) 32w0x102);
            (Method_t.INVITE,   true,  0 .. 65535) : steer((PortId_t) 32w0x101);
            (Method_t.REGISTER, true,  0 .. 65535) : steer((PortId_t) 32w0x102);
            (Method_t.OPTIONS,  false, 0 .. 1023)  : refuse(Reason_t.METHOD);
            (Method_t.OTHER,    false, 0 .. 65535) : refuse(Reason_t.METHOD);
        }
        size = 64;
    }

    apply {
        meta.reason = Reason_t.NONE;
        meta.trusted = false;
        meta.sip.code = (StatusCode_t) 10w0;
        meta.sip.cls = StatusClass_t.NONE;
        if (istd.parser_error != error.NoError) {
            refusals.count(Reason_t.MALFORMED);
            drop_packet();
            return;
        }
        if (meta.sip.method == Method_t.NONE) {
            send_to_port(DEFAULT_QUEUE);
            return;
        }

        meta.from_net = (PortIdUint_t) istd.input_port < FIRST_VPORT;
        if (hdr.ip.v4.isValid()) {
            meta.src.addr = 96w0xffff00000000 ++ hdr.ip.v4.srcAddr;
            meta.dst.addr = 96w0xffff00000000 ++ hdr.ip.v4.dstAddr;
            hdr.ip.v4.dscp = DSCP_CS3;
        } else {
            meta.src.addr = hdr.ip.v6.srcAddr;
            meta.dst.addr = hdr.ip.v6.dstAddr;
            hdr.ip.v6.dscp = DSCP_CS3;
        }
        meta.src.port = hdr.udp.srcPort;
        meta.dst.port = hdr.udp.dstPort;

        // The peer is the far end: the source of requests from the network,
        // the destination of responses the host sends.
        meta.slot = peer_hash.get_hash(meta.from_net ? meta.src.addr : meta.dst.addr);
        bit<8> failures = auth_failures.read(meta.slot);

        if (meta.sip.method == Method_t.RESPONSE) {
            // Three ASCII digits: the high nibbles must be 3, the low ones 0-9.
            bit<24> text = hdr.status.code;
            bool ok = (text & 0xf0f0f0) == 0x303030 &&
                      text[19:16] <= 9 && text[11:8] <= 9 && text[3:0] <= 9;
            meta.sip.code = (bit<10>) text[19:16] * 100 + (bit<10>) text[11:8] * 10 +
                            (bit<10>) text[3:0];
            if (!ok) {
                refusals.count(Reason_t.MALFORMED);
                drop_packet();
                return;
            }
            status_class.apply();
            if (!meta.from_net) {
                if (meta.sip.cls == StatusClass_t.AUTH_FAILED) {
                    auth_failures.write(meta.slot, failures |+| 1);
                } else if (meta.sip.cls == StatusClass_t.SUCCESS) {
                    auth_failures.write(meta.slot, 0);
                }
            }
            send_to_port(meta.from_net ? DEFAULT_QUEUE : (PortId_t) 32w0);
            return;
        }

        if (!meta.from_net) {
            send_to_port((PortId_t) 32w0);
            return;
        }
        trusted_peers.apply();
        if (!meta.trusted && failures >= FAILURE_LIMIT) {
            if (failures == FAILURE_LIMIT) {
                mirror_packet(ALERT_SLOT, ALERT_SESSION);
                auth_failures.write(meta.slot, failures |+| 1);
            }
            refusals.count(Reason_t.BLOCKED);
            drop_packet();
            return;
        }

        switch (method_policy.apply().action_run) {
            police: {
                bit<1> kind = meta.sip.method == Method_t.INVITE ? 1w0 : 1w1;
                PNA_MeterColor_t colour = request_rate.execute(kind ++ meta.slot);
                if (colour == PNA_MeterColor_t.RED) {
                    refusals.count(Reason_t.RATE);
                    drop_packet();
                }
            }
            refuse: {
                refusals.count(meta.reason);
                drop_packet();
            }
        }
    }
}

control SipDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;
    apply {
        ip_sum.clear();
        ip_sum.add({ hdr.ip.v4.version, hdr.ip.v4.ihl, hdr.ip.v4.dscp, hdr.ip.v4.ecn,
                     hdr.ip.v4.totalLen, hdr.ip.v4.identification,
                     hdr.ip.v4.flags, hdr.ip.v4.fragOffset,
                     hdr.ip.v4.ttl, hdr.ip.v4.protocol,
                     hdr.ip.v4.srcAddr, hdr.ip.v4.dstAddr });
        hdr.ip.v4.hdrChecksum = ip_sum.get();
        pkt.emit(hdr.eth);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ip);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.status);
    }
}

PNA_NIC(SipParser(), SipControl(), SipDeparser()) main;
