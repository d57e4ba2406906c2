// The N4 front door of a 5G user plane function (UPF), on its NIC. PFCP
// (3GPP TS 29.244, UDP port 8805) arrives from the session management
// functions; the header's S flag says whether a 64-bit SEID follows, so
// the rest of the header is a union of the node form and the session
// form. Only known SMF peers get in, each metered. The NIC answers
// Heartbeat Requests itself, with the UPF's Recovery Time Stamp from a
// register, so associations stay up while the control plane is busy; a
// request whose own time stamp differs from the one last seen from that
// peer means the SMF restarted, and goes to the control plane instead.
// Session messages go to the worker vport that owns the SEID (its top
// octet); Session Establishment Requests, which carry SEID 0, are spread
// over the workers by an action selector. Malformed messages go to the
// CPU, refused ones to the discard vport.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP      = 17;
const bit<16> PFCP_PORT      = 8805;
const bit<3>  PFCP_VERSION   = 1;
const bit<8>  MSG_HEARTBEAT_REQ  = 1;
const bit<8>  MSG_HEARTBEAT_RESP = 2;
const bit<8>  MSG_SESSION_EST_REQ = 50;
const bit<16> IE_RECOVERY_TS = 96;
const bit<16> HEARTBEAT_LEN  = 12;   // sequence word + Recovery Time Stamp IE
const bit<8>  REPLY_TTL      = 64;
const PortId_t CPU_PORT      = (PortId_t) 32w0xfffffffd;
const PortId_t DISCARD_VPORT = (PortId_t) 32w0x1ff;

typedef bit<8> PeerId_t;

error { PfcpTooShort }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }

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

header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }

header pfcp_t {
    bit<3>  version;
    bit<2>  spare;
    bit<1>  fo;        // follow-on: another message in this datagram
    bit<1>  mp;        // message priority present
    bit<1>  s;         // SEID present
    bit<8>  msgType;
    bit<16> length;    // octets after the first four
}

header pfcp_node_t { bit<24> seqNo; bit<8> spare; }
header pfcp_session_t { bit<64> seid; bit<24> seqNo; bit<4> priority; bit<4> spare; }

header_union pfcp_tail_t {
    pfcp_node_t    node;
    pfcp_session_t session;
}

// Recovery Time Stamp IE: seconds since 1900 (NTP era 0).
header recovery_ie_t { bit<16> ieType; bit<16> ieLength; bit<32> timestamp; }

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    udp_t         udp;
    pfcp_t        pfcp;
    pfcp_tail_t   tail;
    recovery_ie_t recovery;
}

struct metadata_t {
    PeerId_t         peer;
    bool             known;
    PNA_MeterColor_t colour;
}

parser N4Parser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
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
            PFCP_PORT: parse_pfcp;
            default: accept;
        }
    }
    state parse_pfcp {
        pkt.extract(hdr.pfcp);
        // Node messages are types 1-49, session messages 50-99; a type
        // that disagrees with the S flag is left for the message rules.
        transition select(hdr.pfcp.s, hdr.pfcp.msgType) {
            (0, 1 .. 49):  parse_node;
            (1, 50 .. 99): parse_session;
            default: accept;
        }
    }
    state parse_session {
        verify(hdr.pfcp.length >= 12, error.PfcpTooShort);
        pkt.extract(hdr.tail.session);
        transition accept;
    }
    state parse_node {
        verify(hdr.pfcp.length >= 4, error.PfcpTooShort);
        pkt.extract(hdr.tail.node);
        transition select(hdr.pfcp.msgType, hdr.pfcp.length) {
            (MSG_HEARTBEAT_REQ, HEARTBEAT_LEN): check_recovery;
            default: accept;
        }
    }
    // The only IE of a plain heartbeat: peek at its type and length.
    state check_recovery {
        transition select(pkt.lookahead<bit<32>>()) {
            IE_RECOVERY_TS ++ 16w4: parse_recovery;
            default: accept;
        }
    }
    state parse_recovery {
        pkt.extract(hdr.recovery);
        transition accept;
    }
}

control N4Control(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) peer_hits;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) type_hits;
    DirectMeter(PNA_MeterType_t.PACKETS) peer_rate;
    ActionSelector(PNA_HashAlgorithm_t.CRC16, 64, 6) est_workers;
    // Cell 0: the UPF's own Recovery Time Stamp, set by the control plane.
    Register<bit<32>, bit<1>>(1) upf_recovery;
    Register<bit<32>, PeerId_t>(256) peer_recovery;
    Register<bit<32>, PeerId_t>(256) heartbeats_answered;

    action to_cpu() { send_to_port(CPU_PORT); }
    action discard() { send_to_port(DISCARD_VPORT); }

    // --- SMF peers -------------------------------------------------------
    action smf_peer(PeerId_t peer) {
        meta.peer = peer;
        meta.known = true;
        meta.colour = peer_rate.execute();
    }
    table smf_peers {
        key = {
            hdr.ipv4.srcAddr: lpm   @name("smf");
            hdr.ipv4.dstAddr: exact @name("n4_addr");
        }
        actions = { smf_peer; discard; }
        const default_action = discard();
        pna_direct_counter = peer_hits;
        pna_direct_meter = peer_rate;
        size = 256;
    }

    // --- Header checks: version, and the message type's S flag --------
    // The S flag must agree with the type. Other versions get a Version
    // Not Supported Response from the control plane.
    table message_rules {
        key = {
            hdr.pfcp.version: ternary @name("version");
            hdr.pfcp.s:       exact   @name("s");
            hdr.pfcp.msgType: range   @name("msg_type");
        }
        actions = { to_cpu; discard; NoAction; }
        const default_action = discard();
        pna_direct_counter = type_hits;
        const entries = {
            (PFCP_VERSION, 0, 1 .. 49)   : NoAction();
            (PFCP_VERSION, 1, 50 .. 99)  : NoAction();
            (PFCP_VERSION, 0, 50 .. 99)  : discard();
            (PFCP_VERSION, 1, 1 .. 49)   : discard();
            (_, 0, 0 .. 255)             : to_cpu();
            (_, 1, 0 .. 255)             : to_cpu();
        }
    }

    // --- Session messages: the worker that owns the SEID ---------------
    action to_worker(PortId_t vport) { send_to_port(vport); }
    table seid_owners {
        key = { hdr.tail.session.seid[63:56]: exact @name("worker_octet"); }
        actions = { to_worker; to_cpu; }
        const default_action = to_cpu();
        size = 64;
    }
    table establishment {
        key = {
            meta.peer:                 exact @name("peer");
            hdr.ipv4.srcAddr:          selector;
            hdr.tail.session.seqNo:    selector;
        }
        actions = { to_worker; to_cpu; }
        pna_implementation = est_workers;
        size = 64;
    }

    // Turns a Heartbeat Request around into its Response.
    action answer_heartbeat() {
        bit<48> mac = hdr.ethernet.dst;
        hdr.ethernet.dst = hdr.ethernet.src;
        hdr.ethernet.src = mac;
        bit<32> addr = hdr.ipv4.dstAddr;
        hdr.ipv4.dstAddr = hdr.ipv4.srcAddr;
        hdr.ipv4.srcAddr = addr;
        hdr.ipv4.ttl = REPLY_TTL;
        hdr.udp.dstPort = hdr.udp.srcPort;
        hdr.udp.srcPort = PFCP_PORT;
        hdr.udp.checksum = 0;   // optional over IPv4
        hdr.pfcp.msgType = MSG_HEARTBEAT_RESP;
        hdr.pfcp.fo = 0;
        hdr.recovery.timestamp = upf_recovery.read(0);
        send_to_port(istd.input_port);
    }

    apply {
        meta.known = false;
        meta.peer = 0;
        meta.colour = PNA_MeterColor_t.GREEN;
        if (istd.parser_error != error.NoError) {
            to_cpu();
            exit;
        }
        if (!hdr.pfcp.isValid()) {
            to_cpu();   // ARP, ICMP, GTP-U echo: the host stack's
            exit;
        }
        smf_peers.apply();
        if (!meta.known) {
            exit;
        }
        switch (message_rules.apply().action_run) {
            NoAction: { }
            default: { exit; }
        }
        if (hdr.recovery.isValid()) {
            bit<32> last = peer_recovery.read(meta.peer);
            peer_recovery.write(meta.peer, hdr.recovery.timestamp);
            if (last != 0 && last != hdr.recovery.timestamp) {
                to_cpu();   // the SMF restarted: its sessions are gone
            } else {
                heartbeats_answered.write(meta.peer,
                                          heartbeats_answered.read(meta.peer) + 1);
                answer_heartbeat();
            }
            exit;
        }
        // Past here, an overloaded peer loses its messages; heartbeats
        // above are answered whatever the meter says.
        if (meta.colour == PNA_MeterColor_t.RED) {
            discard();
            exit;
        }
        if (hdr.tail.node.isValid()) {
            to_cpu();
        } else if (hdr.pfcp.msgType == MSG_SESSION_EST_REQ &&
                   hdr.tail.session.seid == 0) {
            if (!establishment.apply().hit) {
                to_cpu();
            }
        } else {
            seid_owners.apply();
        }
    }
}

control N4Deparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_csum;

    apply {
        // Only a heartbeat answer changes the IPv4 header; for the other
        // packets the sum comes out as it was.
        ip_csum.clear();
        ip_csum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                      hdr.ipv4.totalLen, hdr.ipv4.identification,
                      hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                      hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ip_csum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.pfcp);
        pkt.emit(hdr.tail);
        pkt.emit(hdr.recovery);
    }
}

PNA_NIC(N4Parser(), N4Control(), N4Deparser()) main;
