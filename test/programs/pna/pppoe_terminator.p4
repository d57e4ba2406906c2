// A PPPoE session terminator on a broadband access NIC. Subscribers arrive
// on the network side in PPPoE sessions (optionally under a customer VLAN);
// discovery (PADI/PADO/PADR/PADS/PADT) and PPP control (LCP, IPCP, IPv6CP,
// authentication) go to the access daemon on the host. Session data is
// looked up by (MAC, session id), the PPPoE and PPP headers are taken off,
// and the IPv4 or IPv6 payload goes to the host with per-session counters
// and a per-session policer. In the other direction the host's packets name
// the session through the destination MAC and get the headers put back.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_PPPOE_DISC = 0x8863;
const bit<16> ETHERTYPE_PPPOE_SESS = 0x8864;

const bit<16> PPP_IPV4 = 0x0021;
const bit<16> PPP_IPV6 = 0x0057;

const bit<32> SESSION_SLOTS = 8192;
const PortId_t DAEMON_PORT = (PortId_t) 32w0xfffffffd;
const PortId_t HOST_PORT = (PortId_t) 32w1;

typedef bit<48> mac_t;
typedef bit<16> session_id_t;

enum bit<8> Punt {
    NONE       = 0,
    DISCOVERY  = 1,
    PPP_CTRL   = 2,
    NO_SESSION = 3,
    BAD_FRAME  = 4
}

header ethernet_t {
    mac_t   dstAddr;
    mac_t   srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> etherType;
}

header pppoe_t {
    bit<4>       version;
    bit<4>       type;
    bit<8>       code;
    session_id_t sessionId;
    bit<16>      length;
}

header ppp_t {
    bit<16> protocol;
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
    bit<8>   trafficClass;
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

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    pppoe_t    pppoe;
    ppp_t      ppp;
    ip_t       ip;
}

struct session_t {
    bit<16>  index;
    mac_t    peerMac;
    bit<12>  vid;
    bit<1>   found;
    PortId_t port;
}

struct meta_t {
    session_t        sess;
    Punt             punt;
    bit<16>          payloadLen;
    PNA_MeterColor_t color;
}

parser PppoeParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_PPPOE_DISC: parse_discovery;
            ETHERTYPE_PPPOE_SESS: parse_session;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_PPPOE_DISC: parse_discovery;
            ETHERTYPE_PPPOE_SESS: parse_session;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    // Discovery carries tags the daemon reads; only the fixed part is ours.
    state parse_discovery {
        pkt.extract(hdr.pppoe);
        meta.punt = Punt.DISCOVERY;
        transition accept;
    }
    state parse_session {
        pkt.extract(hdr.pppoe);
        verify(hdr.pppoe.version == 1 && hdr.pppoe.type == 1, error.ParserInvalidArgument);
        pkt.extract(hdr.ppp);
        transition select(hdr.ppp.protocol) {
            PPP_IPV4: parse_ipv4;
            PPP_IPV6: parse_ipv6;
            // LCP 0xc021, PAP 0xc023, CHAP 0xc223, IPCP 0x8021, IPv6CP 0x8057
            16w0x8000 &&& 16w0x8000: ppp_control;
            default: accept;
        }
    }
    state ppp_control {
        meta.punt = Punt.PPP_CTRL;
        transition accept;
    }
    state parse_ipv4 {
        pkt.extract(hdr.ip.v4);
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ip.v6);
        transition accept;
    }
}

// The PPP protocol number of the payload in front of which it goes.
bit<16> ppp_protocol(in ip_t ip) {
    if (ip.v4.isValid()) {
        return PPP_IPV4;
    }
    return PPP_IPV6;
}

// Per-session accounting: each session owns two counter cells and two
// byte policers, one of each per direction.
control SessionAccounting(in bit<16> index, in bool upstream, out PNA_MeterColor_t color) {
    Counter<bit<64>, bit<32>>(SESSION_SLOTS * 2, PNA_CounterType_t.PACKETS_AND_BYTES) traffic;
    Meter<bit<32>>(SESSION_SLOTS * 2, PNA_MeterType_t.BYTES) policer;

    apply {
        bit<32> cell = ((bit<32>) index << 1) | (upstream ? 32w0 : 32w1);
        traffic.count(cell);
        color = policer.execute(cell);
    }
}

control PppoeControl(inout headers_t hdr, inout meta_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    SessionAccounting() accounting;
    Counter<bit<64>, bit<8>>(8, PNA_CounterType_t.PACKETS) punts;

    action punt(Punt why) {
        meta.punt = why;
        punts.count((bit<8>) why);
        send_to_port(DAEMON_PORT);
    }

    action bind_session(bit<16> index) {
        meta.sess.index = index;
        meta.sess.found = 1;
    }
    action unknown_session() {
        meta.sess.found = 0;
    }
    // Upstream: the subscriber's MAC, its VLAN and the session id it uses.
    table session_in {
        key = {
            hdr.ethernet.srcAddr : exact @name("mac");
            hdr.vlan.vid         : exact @name("vid");
            hdr.pppoe.sessionId  : exact @name("session");
        }
        actions = { bind_session; unknown_session; }
        const default_action = unknown_session();
        size = SESSION_SLOTS;
    }

    action encap_session(bit<16> index, session_id_t session, mac_t peer,
                         mac_t local, bit<12> vid, PortId_t port) {
        meta.sess.index = index;
        meta.sess.port = port;
        meta.sess.found = 1;
        meta.sess.peerMac = peer;
        meta.sess.vid = vid;
        hdr.ethernet.srcAddr = local;
        hdr.pppoe.setValid();
        hdr.pppoe.version = 1;
        hdr.pppoe.type = 1;
        hdr.pppoe.code = 0;
        hdr.pppoe.sessionId = session;
    }
    // Downstream: the host addresses the session by a locally
    // administered MAC the daemon handed out for it.
    table session_out {
        key = {
            hdr.ethernet.dstAddr : exact @name("session_mac");
        }
        actions = { encap_session; unknown_session; }
        const default_action = unknown_session();
        size = SESSION_SLOTS;
    }

    // PPP carries no Ethernet type of its own: restore it from the payload.
    action strip_session(bit<16> etherType) {
        hdr.pppoe.setInvalid();
        hdr.ppp.setInvalid();
        if (hdr.vlan.isValid()) {
            hdr.vlan.etherType = etherType;
        } else {
            hdr.ethernet.etherType = etherType;
        }
    }

    // The ports that face the host; every other port faces subscribers.
    action host_side() {}
    table host_ports {
        key = {
            istd.input_port : exact @name("port");
        }
        actions = { host_side; NoAction; }
        const default_action = NoAction();
        size = 64;
    }

    action to_access(PortId_t port) {
        send_to_port(port);
    }
    table daemon_egress {
        key = {
            hdr.ethernet.dstAddr : exact @name("dmac");
        }
        actions = { to_access; }
        default_action = to_access((PortId_t) 32w0);
        size = SESSION_SLOTS;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            punt(Punt.BAD_FRAME);
            exit;
        }

        if (!host_ports.apply().hit) {
            if (meta.punt == Punt.DISCOVERY || meta.punt == Punt.PPP_CTRL) {
                punt(meta.punt);
                exit;
            }
            if (!hdr.pppoe.isValid() || !hdr.ip.v4.isValid() && !hdr.ip.v6.isValid()) {
                drop_packet();
                exit;
            }
            session_in.apply();
            if (meta.sess.found == 0) {
                punt(Punt.NO_SESSION);
                exit;
            }
            // The PPPoE length covers the PPP protocol field and the payload.
            // A frame shorter than its payload claims is the daemon's to judge.
            if (hdr.ip.v4.isValid()) {
                meta.payloadLen = hdr.ip.v4.totalLen;
            } else {
                meta.payloadLen = hdr.ip.v6.payloadLen + 40;
            }
            if (hdr.pppoe.length < meta.payloadLen + 2) {
                punt(Punt.BAD_FRAME);
                exit;
            }
            strip_session(hdr.ip.v4.isValid() ? ETHERTYPE_IPV4 : ETHERTYPE_IPV6);
            accounting.apply(meta.sess.index, true, meta.color);
            if (meta.color == PNA_MeterColor_t.RED) {
                drop_packet();
                exit;
            }
            send_to_port(HOST_PORT);
        } else {
            // The daemon's discovery and PPP control frames, and whatever
            // else is not IP, leave by the port the daemon names.
            if (hdr.pppoe.isValid() || !hdr.ip.v4.isValid() && !hdr.ip.v6.isValid()) {
                daemon_egress.apply();
                exit;
            }
            switch (session_out.apply().action_run) {
                encap_session: {
                    meta.payloadLen = hdr.ip.v4.isValid()
                        ? hdr.ip.v4.totalLen : hdr.ip.v6.payloadLen + 40;
                    hdr.ppp.setValid();
                    hdr.ppp.protocol = ppp_protocol(hdr.ip);
                    hdr.pppoe.length = meta.payloadLen + 2;
                    hdr.ethernet.dstAddr = meta.sess.peerMac;
                    if (meta.sess.vid != 0) {
                        hdr.vlan.setValid();
                        hdr.vlan.pcp = hdr.ip.v4.isValid() ? hdr.ip.v4.dscp[5:3] : hdr.ip.v6.trafficClass[7:5];
                        hdr.vlan.dei = 0;
                        hdr.vlan.vid = meta.sess.vid;
                        hdr.vlan.etherType = ETHERTYPE_PPPOE_SESS;
                        hdr.ethernet.etherType = ETHERTYPE_VLAN;
                    } else {
                        hdr.ethernet.etherType = ETHERTYPE_PPPOE_SESS;
                    }
                    accounting.apply(meta.sess.index, false, meta.color);
                    if (meta.color == PNA_MeterColor_t.RED) {
                        drop_packet();
                        exit;
                    }
                    send_to_port(meta.sess.port);
                }
                unknown_session: {
                    punt(Punt.NO_SESSION);
                }
            }
        }
    }
}

control PppoeDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.pppoe);
        pkt.emit(hdr.ppp);
        pkt.emit(hdr.ip);
    }
}

PNA_NIC(PppoeParser(), PppoeControl(), PppoeDeparser()) main;
