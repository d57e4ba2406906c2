// Keeps PPPoE sessions alive in the NIC of a broadband access concentrator.
// A subscriber's LCP Echo-Request (PPPoE session stage, EtherType 0x8864,
// PPP protocol 0xc021, code 9) is answered by the NIC itself: the session
// table gives the concentrator's magic number for the session, the request
// becomes an Echo-Reply (code 10) carrying that number, the Ethernet
// addresses are swapped and the reply leaves by the port the request came
// in on. The time of each answered echo is kept per session slot, so that
// the control plane sees live sessions. An echo whose magic number is our own
// (a looped line), an unknown session and any other LCP message go to the
// control vport; session data goes to the subscriber's vport, and discovery
// traffic (0x8863) to the control vport as well. Other traffic goes to the
// host.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_PPPOE_DISC = 0x8863;
const bit<16> ETHERTYPE_PPPOE_SESS = 0x8864;
const bit<16> PPP_LCP = 0xc021;
const PortId_t CONTROL_VPORT = (PortId_t)32w0x2ff;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;

typedef bit<12> SessionSlot_t;

enum bit<8> LcpCode_t {
    CONF_REQ   = 1,
    TERM_REQ   = 5,
    ECHO_REQ   = 9,
    ECHO_REPLY = 10
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header pppoe_t {
    bit<4>  version;
    bit<4>  type;
    bit<8>  code;
    bit<16> sessionId;
    bit<16> length;
    bit<16> pppProtocol;
}

header lcp_echo_t {
    LcpCode_t code;
    bit<8>    identifier;
    bit<16>   length;
    bit<32>   magic;
}

struct headers_t {
    ethernet_t ethernet;
    pppoe_t    pppoe;
    lcp_echo_t lcp;
}

struct metadata_t {
    bit<32>       our_magic;
    SessionSlot_t slot;
}

parser PppoeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_PPPOE_SESS: parse_session;
            default: accept;
        }
    }
    state parse_session {
        pkt.extract(hdr.pppoe);
        transition select(hdr.pppoe.version, hdr.pppoe.type, hdr.pppoe.code,
                          hdr.pppoe.pppProtocol) {
            (1, 1, 0, PPP_LCP): parse_lcp;
            default: accept;
        }
    }
    state parse_lcp {
        // only the echo messages have the fixed eight bytes read here
        transition select(pkt.lookahead<bit<8>>()) {
            9 .. 10: parse_echo;
            default: accept;
        }
    }
    state parse_echo {
        pkt.extract(hdr.lcp);
        transition accept;
    }
}

control PppoeControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, SessionSlot_t>(4096) last_echo;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) session_bytes;

    action session(SessionSlot_t slot, bit<32> our_magic, PortId_t subscriber_vport) {
        meta.slot = slot;
        meta.our_magic = our_magic;
        send_to_port(subscriber_vport);
    }
    action unknown_session() {
        send_to_port(CONTROL_VPORT);
    }
    table sessions {
        key = {
            hdr.pppoe.sessionId   : exact @name("session_id");
            hdr.ethernet.srcAddr  : exact @name("peer_mac");
            istd.input_port       : optional @name("port");
        }
        actions = { session; @defaultonly unknown_session; }
        default_action = unknown_session();
        pna_direct_counter = session_bytes;
        size = 4096;
    }

    action reply() {
        bit<48> peer = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = peer;
        hdr.lcp.code = LcpCode_t.ECHO_REPLY;
        hdr.lcp.magic = meta.our_magic;
        send_to_port(istd.input_port);
    }
    action punt() { send_to_port(CONTROL_VPORT); }
    action pass() { }
    table lcp_policy {
        key = {
            hdr.lcp.code : exact @name("code");
            hdr.lcp.length : range @name("length");
        }
        actions = { reply; punt; pass; }
        default_action = punt();
        const entries = {
            (LcpCode_t.ECHO_REQ, 16w8 .. 16w1500) : reply();
            (LcpCode_t.ECHO_REPLY, 16w8 .. 16w1500) : pass();
        }
        size = 8;
    }

    apply {
        if (!hdr.pppoe.isValid()) {
            if (hdr.ethernet.etherType == ETHERTYPE_PPPOE_DISC) {
                send_to_port(CONTROL_VPORT);
            } else {
                send_to_port(HOST_VPORT);
            }
            return;
        }
        switch (sessions.apply().action_run) {
            unknown_session: { return; }
            default: { }
        }
        if (hdr.pppoe.pppProtocol == PPP_LCP) {
            if (!hdr.lcp.isValid() || hdr.lcp.magic == meta.our_magic) {
                send_to_port(CONTROL_VPORT);
                return;
            }
            switch (lcp_policy.apply().action_run) {
                reply: {
                    last_echo.write(meta.slot, (bit<32>)((bit<64>)istd.timestamp));
                }
                pass: {
                    // a reply to our own echo: the session is alive too
                    last_echo.write(meta.slot, (bit<32>)((bit<64>)istd.timestamp));
                    send_to_port(CONTROL_VPORT);
                }
                default: { }
            }
        }
    }
}

control PppoeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.pppoe);
        pkt.emit(hdr.lcp);
    }
}

PNA_NIC(PppoeParser(), PppoeControl(), PppoeDeparser()) main;
