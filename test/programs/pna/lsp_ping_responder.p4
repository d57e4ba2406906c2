// An MPLS LSP ping responder on the NIC of a label edge router. An echo
// request travels down the LSP under test as IPv4 UDP to port 3503 with a
// destination in 127/8 (so that it is never forwarded off the LSP), with or
// without the router alert option, under one to three labels (or none, once
// the label was popped by the router before). The NIC answers it itself:
// the top label says whether this router is the egress of the FEC (return
// code 3) or only switches the label (return code 8, subcode = the depth of
// the label looked at); requests for an unknown label get return code 4.
//
// The reply goes back as plain IPv4 UDP to the sender: labels and the router
// alert option are removed, the addresses turned round (the source is the
// router id of the interface), the TTL set to 255, the receive timestamp
// filled in from the NIC's clock, and the UDP checksum left out (zero). The
// reply mode decides whether to answer: "no reply" requests are only
// counted (and left in the sink port), those asking for a reply over the control channel go to the
// routing daemon, replies that arrive are punted too.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_MPLS = 0x8847;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_LSP_PING = 3503;

const PortId_t DAEMON_VPORT = (PortId_t) 32w0x100;
const PortId_t SINK_VPORT = (PortId_t) 32w0x1ff;

const bit<8> MSG_REQUEST = 1;
const bit<8> MSG_REPLY = 2;
const bit<8> RC_NO_MAPPING = 4;
const bit<8> RC_EGRESS = 3;
const bit<8> RC_SWITCHED = 8;

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header mpls_t { bit<20> label; bit<3> tc; bit<1> bos; bit<8> ttl; }
header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  tos;    bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}
header ipv4_option_t { bit<8> type; bit<8> length; bit<16> value; }
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
header mpls_echo_t {
    bit<16> version; bit<16> globalFlags;
    bit<8>  msgType; bit<8> replyMode; bit<8> returnCode; bit<8> returnSubcode;
    bit<32> senderHandle; bit<32> sequence;
    bit<32> sentSec; bit<32> sentUsec; bit<32> recvSec; bit<32> recvUsec;
}

struct headers_t {
    ethernet_t    ethernet;
    mpls_t        mpls0;
    mpls_t        mpls1;
    mpls_t        mpls2;
    ipv4_t        ipv4;
    ipv4_option_t ra;
    udp_t         udp;
    mpls_echo_t   echo;
}

struct metadata_t {
    bit<8> depth;        // labels above the IPv4 header
}

parser PingParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_MPLS: parse_mpls0;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_mpls0 {
        pkt.extract(hdr.mpls0);
        meta.depth = 1;
        transition select(hdr.mpls0.bos) { 1: after_labels; default: parse_mpls1; }
    }
    state parse_mpls1 {
        pkt.extract(hdr.mpls1);
        meta.depth = 2;
        transition select(hdr.mpls1.bos) { 1: after_labels; default: parse_mpls2; }
    }
    state parse_mpls2 {
        pkt.extract(hdr.mpls2);
        meta.depth = 3;
        transition select(hdr.mpls2.bos) { 1: after_labels; default: accept; }
    }
    state after_labels {
        transition select(pkt.lookahead<bit<4>>()) { 4: parse_ipv4; default: accept; }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol) {
            (5, PROTO_UDP): parse_udp;
            (6, PROTO_UDP): parse_router_alert;
            default: accept;
        }
    }
    state parse_router_alert {
        pkt.extract(hdr.ra);
        transition select(hdr.ra.type) { 148: parse_udp; default: accept; }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) { PORT_LSP_PING: parse_echo; default: accept; }
    }
    state parse_echo {
        pkt.extract(hdr.echo);
        transition accept;
    }
}

control PingControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<8>>(16) return_codes;     // requests per return code
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) label_hits;

    bit<32> routerId = 0;
    bit<48> routerMac = 0;
    bit<8> returnCode = RC_NO_MAPPING;
    bit<8> subcode = 0;

    action interface_of(bit<32> router_id, bit<48> mac) { routerId = router_id; routerMac = mac; }
    action not_enabled() { send_to_port(DAEMON_VPORT); exit; }
    table interfaces {
        key = { istd.input_port : exact @name("port"); }
        actions = { interface_of; not_enabled; }
        const default_action = not_enabled();
        size = 64;
    }

    action egress_of_fec() { label_hits.count(); returnCode = RC_EGRESS; subcode = 0; }
    action switched_here() { label_hits.count(); returnCode = RC_SWITCHED; subcode = 1; }
    action no_mapping() { label_hits.count(); returnCode = RC_NO_MAPPING; subcode = 1; }
    table labels {
        key = { hdr.mpls0.label : exact @name("label"); }
        actions = { egress_of_fec; switched_here; no_mapping; }
        const default_action = no_mapping();
        pna_direct_counter = label_hits;
        size = 4096;
    }

    action answer() {}
    action count_only() { send_to_port(SINK_VPORT); }
    action to_daemon() { send_to_port(DAEMON_VPORT); }
    table reply_modes {
        key = {
            hdr.echo.msgType   : exact @name("msg_type");
            hdr.echo.replyMode : ternary @name("reply_mode");
        }
        actions = { answer; count_only; to_daemon; }
        const default_action = to_daemon();
        const entries = {
            (MSG_REQUEST, 1) : count_only();    // do not reply
            (MSG_REQUEST, 2) : answer();        // IPv4/IPv6 UDP
            (MSG_REQUEST, 3) : answer();        // UDP with router alert
            (MSG_REPLY, _)   : to_daemon();
        }
        size = 8;
    }

    apply {
        if (!hdr.echo.isValid() || istd.parser_error != error.NoError ||
                hdr.ipv4.dstAddr[31:24] != 127) {
            send_to_port(DAEMON_VPORT);
            return;
        }
        interfaces.apply();
        if (hdr.mpls0.isValid()) {
            labels.apply();
        } else {
            returnCode = RC_EGRESS;      // the label was popped before us
        }
        return_codes.write(returnCode, return_codes.read(returnCode) + 1);
        switch (reply_modes.apply().action_run) {
            answer: {
                hdr.echo.msgType = MSG_REPLY;
                hdr.echo.returnCode = returnCode;
                hdr.echo.returnSubcode = returnCode == RC_SWITCHED ? meta.depth : subcode;
                bit<64> now = (bit<64>) (TimestampUint_t) istd.timestamp;
                hdr.echo.recvSec = now[63:32];
                hdr.echo.recvUsec = now[31:0];

                hdr.mpls0.setInvalid();
                hdr.mpls1.setInvalid();
                hdr.mpls2.setInvalid();
                if (hdr.ra.isValid()) {
                    hdr.ra.setInvalid();
                    hdr.ipv4.ihl = 5;
                    hdr.ipv4.totalLen = hdr.ipv4.totalLen - 4;
                }
                hdr.ipv4.dstAddr = hdr.ipv4.srcAddr;
                hdr.ipv4.srcAddr = routerId;
                hdr.ipv4.ttl = 255;
                hdr.udp.dstPort = hdr.udp.srcPort;
                hdr.udp.srcPort = PORT_LSP_PING;
                hdr.udp.checksum = 0;

                hdr.ethernet.etherType = ETHERTYPE_IPV4;
                hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
                hdr.ethernet.srcAddr = routerMac;
                send_to_port(istd.input_port);
            }
            default: {}
        }
    }
}

control PingDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                 hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                 hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.mpls0);
        pkt.emit(hdr.mpls1);
        pkt.emit(hdr.mpls2);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ra);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.echo);
    }
}

PNA_NIC(PingParser(), PingControl(), PingDeparser()) main;
