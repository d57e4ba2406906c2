// A PTP (IEEE 1588-2019) end-to-end transparent-clock helper on the PNA NIC.
// PTP messages arrive over UDP/IPv4 (ports 319 and 320) or straight over
// Ethernet (EtherType 0x88F7), with up to two VLAN tags. The NIC adds the
// residence time it is configured with (per egress port) to the 64-bit
// correctionField of event messages, applies the link asymmetry to Sync and
// Delay_Req, optionally subtracts the ingress timestamp for a later egress
// stamper, and then either patches the UDP checksum incrementally or zeroes
// it. Management and signalling messages go to the local PTP agent, rate-
// limited per domain by a meter; peer-delay messages are never forwarded.
#include <core.p4>
#include <pna.p4>

typedef bit<48> MacAddr_t;
typedef bit<64> ScaledNs_t;        // nanoseconds * 2^16, as in correctionField
type    bit<8>  PtpDomain_t;

const bit<16> ETHERTYPE_IPV4  = 0x0800;
const bit<16> ETHERTYPE_VLAN  = 0x8100;
const bit<16> ETHERTYPE_QINQ  = 0x88A8;
const bit<16> ETHERTYPE_PTP   = 0x88F7;
const bit<8>  IPPROTO_UDP     = 17;
const bit<16> PTP_EVENT_PORT  = 319;
const bit<16> PTP_GENERAL_PORT = 320;
const bit<16> PTP_HEADER_BYTES = 34;
const bit<64> CORRECTION_MAX  = 0x7FFF_FFFF_FFFF_FFFF;
const PortId_t AGENT_PORT     = (PortId_t)32w0xfd;
const PortId_t SINK_PORT      = (PortId_t)32w0xfe;

enum bit<4> PtpMsgType_t {
    SYNC                  = 0x0,
    DELAY_REQ             = 0x1,
    PDELAY_REQ            = 0x2,
    PDELAY_RESP           = 0x3,
    FOLLOW_UP             = 0x8,
    DELAY_RESP            = 0x9,
    PDELAY_RESP_FOLLOW_UP = 0xA,
    ANNOUNCE              = 0xB,
    SIGNALING             = 0xC,
    MANAGEMENT            = 0xD
}

enum bit<8> PtpTransport_t {
    NONE = 0,
    L2   = 1,
    UDP4 = 2
}

error {
    PtpBadVersion,
    PtpTooShort,
    Ipv4BadHeader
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

// PTP common message header (34 bytes).
header ptp_t {
    bit<4>       majorSdoId;
    PtpMsgType_t messageType;
    bit<4>       minorVersionPTP;
    bit<4>       versionPTP;
    bit<16>      messageLength;
    PtpDomain_t  domainNumber;
    bit<8>       minorSdoId;
    bit<16>      flagField;
    ScaledNs_t   correctionField;
    bit<32>      messageTypeSpecific;
    bit<64>      clockIdentity;
    bit<16>      sourcePortNumber;
    bit<16>      sequenceId;
    bit<8>       controlField;
    int<8>       logMessageInterval;
}

// The timestamp that follows the header of most messages (10 bytes).
header ptp_timestamp_t {
    bit<48> seconds;
    bit<32> nanoseconds;
}

struct headers_t {
    ethernet_t      ethernet;
    vlan_t[2]       vlan;
    ipv4_t          ipv4;
    udp_t           udp;
    ptp_t           ptp;
    ptp_timestamp_t ts;
}

struct metadata_t {
    PtpTransport_t transport;
    bit<16>        l2_etherType;   // EtherType after the VLAN tags
    bool           is_event;
    ScaledNs_t     residence;      // to add to correctionField
    bit<32>        asymmetry_ns;   // link delay asymmetry of the ingress port
    bool           ingress_stamp;  // subtract the ingress time here
    bool           zero_udp_csum;
    PortId_t       out_port;
    // Inputs of the deparser's incremental UDP checksum update (RFC 1624,
    // HC' = ~(~HC + ~m + m')): the state ~HC, the old and the new value.
    // With m = m' the checksum goes out as it came in.
    bit<16>        ck_state;
    ScaledNs_t     old_correction;
    ScaledNs_t     new_correction;
    PNA_MeterColor_t colour;
}

// Adds `delta` to the correction field, saturating at the largest positive
// value as IEEE 1588 asks for a correction that no longer fits.
void add_correction(inout ptp_t p, in ScaledNs_t delta) {
    ScaledNs_t sum = p.correctionField + delta;
    if (p.correctionField[63:63] == 0 && delta[63:63] == 0 && sum[63:63] == 1) {
        sum = CORRECTION_MAX;
    }
    p.correctionField = sum;
}

// Nanoseconds (up to 2^48 - 1) to the scaled-nanosecond format.
ScaledNs_t to_scaled(in bit<48> ns, in bit<16> subns) {
    return ns ++ subns;
}

parser PtpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        meta.l2_etherType = hdr.ethernet.etherType;
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_QINQ: parse_vlan;
            default:        dispatch;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        meta.l2_etherType = hdr.vlan.last.etherType;
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            default:        dispatch;
        }
    }
    state dispatch {
        transition select(meta.l2_etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_PTP:  parse_ptp_l2;
            default:        accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.version == 4 && hdr.ipv4.ihl >= 5, error.Ipv4BadHeader);
        pkt.advance(((bit<32>)hdr.ipv4.ihl - 5) * 32);
        // not a fragment other than the first, and UDP
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, IPPROTO_UDP): parse_udp;
            default:          accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            PTP_EVENT_PORT .. PTP_GENERAL_PORT: parse_ptp_udp;
            default:                            accept;
        }
    }
    state parse_ptp_udp {
        meta.transport = PtpTransport_t.UDP4;
        transition check_version;
    }
    state parse_ptp_l2 {
        meta.transport = PtpTransport_t.L2;
        transition check_version;
    }
    // versionPTP is the low nibble of the second byte; only version 2 is known.
    state check_version {
        transition select(pkt.lookahead<bit<16>>()) {
            16w0x0002 &&& 16w0x000F: parse_ptp;
            default:                 bad_version;
        }
    }
    state bad_version {
        verify(false, error.PtpBadVersion);
        transition accept;
    }
    state parse_ptp {
        pkt.extract(hdr.ptp);
        verify(hdr.ptp.messageLength >= PTP_HEADER_BYTES, error.PtpTooShort);
        transition select((bit<4>)hdr.ptp.messageType) {
            0x0 .. 0x3: parse_timestamp;       // event messages
            0x8 .. 0xB: parse_timestamp;       // Follow_Up ... Announce
            default:    accept;
        }
    }
    state parse_timestamp {
        pkt.extract(hdr.ts);
        transition accept;
    }
}

control PtpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) class_hits;
    Meter<bit<8>>(256, PNA_MeterType_t.PACKETS) agent_rate;

    action to_sink() {
        send_to_port(SINK_PORT);
    }

    // ---- L2 forwarding (for PTP and everything else)
    @name("l2.forward")
    action l2_forward(PortId_t port) {
        meta.out_port = port;
        send_to_port(port);
    }
    @name("l2.fdb")
    table fdb {
        key = { hdr.ethernet.dstAddr : exact @name("dmac"); }
        actions = { l2_forward; @defaultonly to_sink; }
        const default_action = to_sink();
        size = 4096;
    }

    // ---- per-port transparent-clock configuration
    @name("tc.port_config")
    action port_config(bit<32> latency_ns, bit<16> latency_subns,
                       bit<32> asymmetry_ns, bit<1> stamp, bit<1> zero_csum) {
        meta.residence = to_scaled((bit<48>)latency_ns, latency_subns);
        meta.asymmetry_ns = asymmetry_ns;
        meta.ingress_stamp = stamp == 1;
        meta.zero_udp_csum = zero_csum == 1;
    }
    @name("tc.no_config")
    action no_config() {
        meta.residence = 0;
        meta.asymmetry_ns = 0;
        meta.ingress_stamp = false;
        meta.zero_udp_csum = false;
    }
    @name("tc.ports")
    table tc_ports {
        key = {
            istd.input_port : exact @name("in_port");
            meta.out_port   : exact @name("out_port");
        }
        actions = { port_config; no_config; }
        const default_action = no_config();
        size = 1024;
    }

    // ---- message classification
    action event_msg() {
        class_hits.count();
        meta.is_event = true;
    }
    action general_msg() {
        class_hits.count();
        meta.is_event = false;
    }
    action to_agent(bit<8> reason) {
        class_hits.count();
        ostd.class_of_service = (ClassOfService_t)reason;   // agent queue
        send_to_port(AGENT_PORT);
    }
    action peer_delay() {
        class_hits.count();
        send_to_port(AGENT_PORT);
    }
    action unknown_msg() {
        class_hits.count();
        send_to_port(SINK_PORT);
    }
    @name("tc.classify")
    table classify {
        key = {
            hdr.ptp.messageType : exact   @name("msg_type");
            meta.transport      : ternary @name("transport");
        }
        actions = { event_msg; general_msg; to_agent; peer_delay; unknown_msg; }
        const default_action = unknown_msg();
        const entries = {
            (PtpMsgType_t.SYNC,        _): event_msg();
            (PtpMsgType_t.DELAY_REQ,   _): event_msg();
            (PtpMsgType_t.PDELAY_REQ,  _): peer_delay();
            (PtpMsgType_t.PDELAY_RESP, _): peer_delay();
            (PtpMsgType_t.FOLLOW_UP,   _): general_msg();
            (PtpMsgType_t.DELAY_RESP,  _): general_msg();
            (PtpMsgType_t.PDELAY_RESP_FOLLOW_UP, _): peer_delay();
            (PtpMsgType_t.ANNOUNCE,    _): general_msg();
            (PtpMsgType_t.SIGNALING,   PtpTransport_t.L2):   to_agent(1);
            (PtpMsgType_t.SIGNALING,   PtpTransport_t.UDP4): to_agent(2);
            (PtpMsgType_t.MANAGEMENT,  _): to_agent(3);
        }
        pna_direct_counter = class_hits;
    }

    apply {
        // by default the deparser leaves the UDP checksum as it is
        meta.ck_state = ~hdr.udp.checksum;
        meta.old_correction = 0;
        meta.new_correction = 0;

        fdb.apply();
        if (!hdr.ptp.isValid()) {
            exit;
        }
        switch (classify.apply().action_run) {
            to_agent: {
                meta.colour = agent_rate.execute((bit<8>)hdr.ptp.domainNumber);
                if (meta.colour == PNA_MeterColor_t.RED) {
                    to_sink();
                }
                exit;
            }
            peer_delay:  { exit; }
            unknown_msg: { exit; }
        }
        if (!meta.is_event) {
            exit;
        }

        tc_ports.apply();
        meta.old_correction = hdr.ptp.correctionField;

        // The link asymmetry applies to Sync (added) and Delay_Req (taken off).
        switch (hdr.ptp.messageType) {
            PtpMsgType_t.SYNC: {
                meta.residence = meta.residence + (16w0 ++ meta.asymmetry_ns ++ 16w0);
            }
            PtpMsgType_t.DELAY_REQ: {
                meta.residence = meta.residence - (16w0 ++ meta.asymmetry_ns ++ 16w0);
            }
            default: { }
        }
        if (meta.ingress_stamp) {
            // the egress stamper adds the departure time later
            meta.residence = meta.residence - (((bit<64>)istd.timestamp)[47:0] ++ 16w0);
        }
        add_correction(hdr.ptp, meta.residence);
        meta.new_correction = hdr.ptp.correctionField;

        if (hdr.udp.isValid()) {
            if (meta.zero_udp_csum || hdr.udp.checksum == 0) {
                // no checksum: ~(0xFFFF + ~m + m) is 0
                meta.ck_state = 0xFFFF;
                meta.old_correction = 0;
                meta.new_correction = 0;
            }
        }
    }
}

control PtpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() udp_ck;

    apply {
        // The NIC runs InternetChecksum only in the parser and the deparser,
        // and a deparser has no conditions: the control chose the inputs.
        udp_ck.clear();
        udp_ck.set_state(meta.ck_state);
        udp_ck.subtract({ meta.old_correction });
        udp_ck.add({ meta.new_correction });
        hdr.udp.checksum = udp_ck.get();

        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.ptp);
        pkt.emit(hdr.ts);
    }
}

PNA_NIC(PtpParser(), PtpControl(), PtpDeparser()) main;
