// An Ethernet pseudowire edge over L2TPv3 (directly over IP) on the PNA
// NIC. Network ports carry the tunnel: a packet's session id picks the
// session, whose cookie must match under the session's mask before the
// customer frame is taken out and sent to the session's host port. Frames
// from host ports are classified (link-local control frames are peered or
// dropped, by fixed entries); IPv4 frames are mapped to a session by port
// and VLAN and sent into the tunnel with a new outer header. Session ids are allocated
// in blocks that fix the cookie length: 0x0001xxxx have a 64-bit cookie,
// 0x0002xxxx a 32-bit one, and the rest none.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_L2TP = 115;
const bit<32> SESSIONS = 2048;
const PortId_t HOST_STACK_PORT = (PortId_t) 32w0xfffffffd;
// Outer Ethernet, IPv4 and session header, without the cookie.
const bit<16> ENCAP_FIXED_BYTES = 14 + 20 + 4;

enum bit<2> CookieLen {
    NONE = 0,
    C32  = 1,
    C64  = 2
}

enum bit<8> PwEvent {
    DECAP     = 0,
    ENCAP     = 1,
    BAD_COOKIE = 2,
    NO_SESSION = 3,
    CONTROL   = 4,
    PEERED    = 5,
    FILTERED  = 6
}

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
    bit<8>  diffserv;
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

// Session header of L2TPv3 over IP; session 0 is a control message.
header l2tp_session_t {
    bit<32> session_id;
}

header cookie32_t {
    bit<32> value;
}

header cookie64_t {
    bit<64> value;
}

header_union cookie_t {
    cookie32_t c32;
    cookie64_t c64;
}

struct headers_t {
    ethernet_t     outer_ethernet;
    ipv4_t         outer_ipv4;
    l2tp_session_t session;
    cookie_t       cookie;
    ethernet_t     ethernet;
    vlan_t         vlan;
    ipv4_t         ipv4;
}

struct metadata_t {
    bit<16>  frame_len;
    bit<16>  session_idx;
    bit<64>  cookie;
    bit<64>  expected_cookie;
    bit<64>  cookie_mask;
    CookieLen cookie_len;
    PortId_t port;
    PwEvent  event;
    bool     from_net;
}

parser PwParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    // Ports 0-7 face the provider network; the rest are host ports.
    state start {
        transition select((bit<32>) istd.input_port) {
            32w0 &&& 32w0xfffffff8: parse_outer_ethernet;
            default: parse_customer;
        }
    }
    state parse_outer_ethernet {
        meta.from_net = true;
        pkt.extract(hdr.outer_ethernet);
        transition select(hdr.outer_ethernet.etherType) {
            ETHERTYPE_IPV4: parse_outer_ipv4;
            default: accept;
        }
    }
    state parse_outer_ipv4 {
        pkt.extract(hdr.outer_ipv4);
        verify(hdr.outer_ipv4.ihl == 5, error.ParserInvalidArgument);
        transition select(hdr.outer_ipv4.protocol, hdr.outer_ipv4.fragOffset) {
            (PROTO_L2TP, 13w0): parse_session;
            default: accept;
        }
    }
    state parse_session {
        pkt.extract(hdr.session);
        transition select(hdr.session.session_id) {
            32w0: accept;
            32w0x00010000 &&& 32w0xffff0000: parse_cookie64;
            32w0x00020000 &&& 32w0xffff0000: parse_cookie32;
            default: parse_customer;
        }
    }
    state parse_cookie64 {
        pkt.extract(hdr.cookie.c64);
        transition parse_customer;
    }
    state parse_cookie32 {
        pkt.extract(hdr.cookie.c32);
        transition parse_customer;
    }
    // The customer's IPv4 header gives the frame's length for the outer
    // header; it is only looked at, never changed.
    state parse_customer {
        pkt.extract(hdr.ethernet);
        meta.frame_len = 14;
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_customer_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.frame_len = 18;
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_customer_ipv4;
            default: accept;
        }
    }
    state parse_customer_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.frame_len = meta.frame_len + hdr.ipv4.totalLen;
        transition accept;
    }
}

// The cookie as one 64-bit value, the 32-bit form in the low half.
bit<64> cookie_value(in cookie_t c) {
    if (c.c64.isValid()) {
        return c.c64.value;
    }
    if (c.c32.isValid()) {
        return (bit<64>) c.c32.value;
    }
    return 0;
}

// The cookie goes after the session id; the IP length grows with it.
void add_cookie(inout headers_t hdr, in CookieLen len, in bit<64> cookie) {
    if (len == CookieLen.C64) {
        hdr.cookie.c64.setValid();
        hdr.cookie.c64.value = cookie;
        hdr.outer_ipv4.totalLen = hdr.outer_ipv4.totalLen + 8;
    } else if (len == CookieLen.C32) {
        hdr.cookie.c32.setValid();
        hdr.cookie.c32.value = cookie[31:0];
        hdr.outer_ipv4.totalLen = hdr.outer_ipv4.totalLen + 4;
    }
}

control PwControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<16>>(SESSIONS, PNA_CounterType_t.PACKETS_AND_BYTES) rx_session;
    Counter<bit<64>, bit<16>>(SESSIONS, PNA_CounterType_t.PACKETS_AND_BYTES) tx_session;
    Counter<bit<32>, bit<8>>(8, PNA_CounterType_t.PACKETS) events;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) session_hits;

    // ---- network to host ----
    action terminate(bit<16> session_idx, bit<64> cookie, bit<64> cookie_mask,
                     PortId_t host_port) {
        session_hits.count();
        meta.session_idx = session_idx;
        meta.expected_cookie = cookie;
        meta.cookie_mask = cookie_mask;
        meta.port = host_port;
        meta.event = PwEvent.DECAP;
    }
    action unknown_session() {
        session_hits.count();
        meta.event = PwEvent.NO_SESSION;
    }
    table sessions {
        key = {
            hdr.session.session_id : exact @name("session_id");
            hdr.outer_ipv4.dstAddr : exact @name("local_address");
        }
        actions = { terminate; unknown_session; }
        const default_action = unknown_session();
        pna_direct_counter = session_hits;
        size = SESSIONS;
    }

    // ---- host to network ----
    action peer() {
        meta.event = PwEvent.PEERED;
    }
    action filter() {
        meta.event = PwEvent.FILTERED;
    }
    action carry() {
        meta.event = PwEvent.ENCAP;
    }
    // Link-local control frames are never carried: the bridge group
    // addresses 01-80-C2-00-00-00 to -0F stay on the attachment circuit
    // (LACP and LLDP are answered locally), except that the provider
    // carries the customer's spanning tree.
    table control_frames {
        key = {
            hdr.ethernet.dstAddr   : range @name("dst");
            hdr.ethernet.etherType : ternary @name("type");
        }
        actions = { peer; filter; carry; }
        const entries = {
            (48w0x0180c2000000 .. 48w0x0180c2000000, _) : carry();
            (48w0x0180c2000002 .. 48w0x0180c2000002, 16w0x8809) : peer();
            (48w0x0180c200000e .. 48w0x0180c200000e, 16w0x88cc) : peer();
            (48w0x0180c2000000 .. 48w0x0180c200000f, _) : filter();
        }
        const default_action = carry();
    }

    action encap(bit<16> session_idx, bit<32> session_id, CookieLen cookie_len,
                 bit<64> cookie, bit<32> local_address, bit<32> remote_address,
                 bit<48> nexthop_mac, bit<48> local_mac, PortId_t uplink) {
        meta.session_idx = session_idx;
        meta.event = PwEvent.ENCAP;
        hdr.outer_ethernet.setValid();
        hdr.outer_ethernet.dstAddr = nexthop_mac;
        hdr.outer_ethernet.srcAddr = local_mac;
        hdr.outer_ethernet.etherType = ETHERTYPE_IPV4;
        hdr.outer_ipv4.setValid();
        hdr.outer_ipv4.version = 4;
        hdr.outer_ipv4.ihl = 5;
        hdr.outer_ipv4.diffserv = 0;
        hdr.outer_ipv4.identification = 0;
        hdr.outer_ipv4.flags = 3w2;
        hdr.outer_ipv4.fragOffset = 0;
        hdr.outer_ipv4.ttl = 64;
        hdr.outer_ipv4.protocol = PROTO_L2TP;
        hdr.outer_ipv4.srcAddr = local_address;
        hdr.outer_ipv4.dstAddr = remote_address;
        hdr.session.setValid();
        hdr.session.session_id = session_id;
        hdr.outer_ipv4.totalLen = meta.frame_len + ENCAP_FIXED_BYTES - 14;
        meta.cookie_len = cookie_len;
        meta.expected_cookie = cookie;
        send_to_port(uplink);
    }
    action no_circuit() {
        meta.event = PwEvent.NO_SESSION;
    }
    table circuits {
        key = {
            istd.input_port : exact @name("host_port");
            hdr.vlan.vid    : range @name("vlan");
            hdr.vlan.isValid() : exact @name("tagged");
        }
        actions = { encap; no_circuit; }
        const default_action = no_circuit();
        size = 4096;
    }

    action decapsulate() {
        hdr.outer_ethernet.setInvalid();
        hdr.outer_ipv4.setInvalid();
        hdr.session.setInvalid();
        hdr.cookie.c32.setInvalid();
        hdr.cookie.c64.setInvalid();
    }

    apply {
        if (meta.from_net) {
            if (!hdr.session.isValid()) {
                // Not ours or an L2TP control message: the host stack
                // handles it.
                meta.event = PwEvent.CONTROL;
                send_to_port(HOST_STACK_PORT);
            } else {
                meta.cookie = cookie_value(hdr.cookie);
                sessions.apply();
                if (meta.event == PwEvent.DECAP) {
                    if ((meta.cookie & meta.cookie_mask) ==
                        (meta.expected_cookie & meta.cookie_mask)) {
                        decapsulate();
                        send_to_port(meta.port);
                        rx_session.count(meta.session_idx);
                    } else {
                        meta.event = PwEvent.BAD_COOKIE;
                    }
                }
            }
        } else if (hdr.ethernet.isValid()) {
            switch (control_frames.apply().action_run) {
                carry: {
                    if (!hdr.ipv4.isValid()) {
                        // Only the host stack knows the length of other
                        // frames; it carries them itself.
                        meta.event = PwEvent.CONTROL;
                        send_to_port(HOST_STACK_PORT);
                    } else if (circuits.apply().hit) {
                        add_cookie(hdr, meta.cookie_len, meta.expected_cookie);
                        tx_session.count(meta.session_idx);
                    }
                }
                peer: {
                    send_to_port(HOST_STACK_PORT);
                }
            }
        }
        if (meta.event == PwEvent.BAD_COOKIE || meta.event == PwEvent.NO_SESSION
            || meta.event == PwEvent.FILTERED) {
            drop_packet();
        }
        events.count((bit<8>) meta.event);
    }
}

control PwDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({ hdr.outer_ipv4.version, hdr.outer_ipv4.ihl,
                 hdr.outer_ipv4.diffserv, hdr.outer_ipv4.totalLen,
                 hdr.outer_ipv4.identification, hdr.outer_ipv4.flags,
                 hdr.outer_ipv4.fragOffset, hdr.outer_ipv4.ttl,
                 hdr.outer_ipv4.protocol, hdr.outer_ipv4.srcAddr,
                 hdr.outer_ipv4.dstAddr });
        hdr.outer_ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.outer_ethernet);
        pkt.emit(hdr.outer_ipv4);
        pkt.emit(hdr.session);
        pkt.emit(hdr.cookie);
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(PwParser(), PwControl(), PwDeparser()) main;
