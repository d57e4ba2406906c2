// A guard for the baseboard management controllers behind a server NIC.
// IPMI runs over RMCP on UDP port 623; the session header that follows is
// either IPMI 1.5 (any authentication type but 6) or RMCP+ (IPMI 2.0,
// type 6), parsed into a header union after a look at its first byte.
// Sessions without authentication and the IPMI 1.5 "straight password"
// type are refused outright, by constant entries with priorities; RMCP+
// session setup (open session and RAKP messages) is metered per source so
// that a cipher-zero or RAKP hash scan cannot run at line rate, and only
// management subnets may reach the controller at all. A sub-control, made
// twice with a different meter size, does the metering for each class.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> RMCP_PORT = 623;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
header rmcp_t { bit<8> version; bit<8> reserved; bit<8> seq; bit<1> ack; bit<2> rsvd; bit<5> msgClass; }
header ipmi15_t { bit<8> authType; bit<32> seq; bit<32> sessionId; }
header ipmi20_t {
    bit<8> authType; bit<1> encrypted; bit<1> authenticated; bit<6> payloadType;
    bit<32> sessionId; bit<32> seq; bit<16> length;
}
header_union ipmi_session_t { ipmi15_t v15; ipmi20_t v20; }
struct headers_t { ethernet_t ethernet; ipv4_t ipv4; udp_t udp; rmcp_t rmcp; ipmi_session_t session; }

struct metadata_t {
    bit<8> authType;
    bit<6> payloadType;
    bit<8> tenant;
}

parser SessionParser(packet_in pkt, out ipmi_session_t s) {
    state start {
        transition select(pkt.lookahead<bit<8>>()) {
            6: v20;
            default: v15;
        }
    }
    state v15 { pkt.extract(s.v15); transition accept; }
    state v20 { pkt.extract(s.v20); transition accept; }
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    SessionParser() session_parser;
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, 17): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            RMCP_PORT: parse_rmcp;
            default: accept;
        }
    }
    state parse_rmcp {
        pkt.extract(hdr.rmcp);
        transition select(hdr.rmcp.version, hdr.rmcp.ack, hdr.rmcp.msgClass) {
            (6, 0, 7): parse_session;      // IPMI class
            default: accept;               // ASF ping, acks
        }
    }
    state parse_session {
        session_parser.apply(pkt, hdr.session);
        transition accept;
    }
}

control SetupLimiter(in bit<32> src, out bool over)(bit<32> buckets) {
    Meter<bit<12>>(buckets, PNA_MeterType_t.PACKETS) setup_rate;
    Hash<bit<12>>(PNA_HashAlgorithm_t.CRC32) src_hash;
    apply {
        bit<12> b = src_hash.get_hash((bit<12>)0, { src }, (bit<12>)(buckets - 1));
        over = setup_rate.execute(b) == PNA_MeterColor_t.RED;
    }
}

control GuardControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    SetupLimiter(1024) open_limiter;
    SetupLimiter(256) rakp_limiter;
    Counter<bit<32>, bit<8>>(4, PNA_CounterType_t.PACKETS) refusals;

    action refuse(bit<8> reason) { refusals.count(reason); drop_packet(); }
    action allow() { }
    table auth_policy {
        key = {
            meta.authType    : ternary @name("auth_type");
            meta.payloadType : optional @name("payload_type");
        }
        actions = { refuse; allow; }
        entries = {
            priority = 90: (0x00 &&& 0xFF, _): refuse(0);     // no authentication
            priority = 80: (0x04 &&& 0xFF, _): refuse(1);     // straight password
            priority = 70: (0x06 &&& 0xFF, 0x00): allow();    // IPMI message in a session
            priority = 60: (0x06 &&& 0xFF, _): allow();       // session setup, metered below
            priority = 10: (0x00 &&& 0x00, _): allow();       // MD5 and the rest
        }
        const default_action = allow();
    }

    action to_bmc(PortId_t port, bit<8> tenant) { meta.tenant = tenant; send_to_port(port); }
    table managers {
        key = { hdr.ipv4.src : lpm @name("src"); }
        actions = { to_bmc; refuse; }
        const default_action = refuse(2);
        size = 128;
    }

    apply {
        if (!hdr.rmcp.isValid()) {
            send_to_port((PortId_t)0);
            return;
        }
        if (hdr.session.v20.isValid()) {
            meta.authType = hdr.session.v20.authType;
            meta.payloadType = hdr.session.v20.payloadType;
        } else if (hdr.session.v15.isValid()) {
            meta.authType = hdr.session.v15.authType;
        } else {
            meta.authType = 0xFF;     // ASF ping and acks carry no session
        }
        switch (auth_policy.apply().action_run) {
            refuse: { return; }
            default: { }
        }
        if (!managers.apply().hit) {
            return;
        }
        bool over = false;
        if (meta.payloadType == 0x10) {
            open_limiter.apply(hdr.ipv4.src, over);
        } else if (meta.payloadType >= 0x12 && meta.payloadType <= 0x15) {
            rakp_limiter.apply(hdr.ipv4.src, over);
        }
        if (over) {
            refuse(3);
        }
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
