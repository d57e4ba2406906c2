// A BFD offload on the PNA NIC for the single-hop sessions of the host's
// routing daemon. Echo packets from a neighbour (UDP 3785, sent to its own
// address) are looped straight back out of the port they came in on.
// Control packets (UDP 3784) must come with a TTL of 255 and a version-1
// header whose length covers the authentication section it announces
// (simple password, keyed MD5 or keyed SHA1, a header union). A packet of
// a known session (by our discriminator) that only repeats what the last
// one said, in state Up, is absorbed: the NIC keeps its arrival time, its
// count and the authentication sequence number in registers, which the
// daemon reads to detect a timeout. Anything that changes (state,
// poll/final, timers through a changed length) or any session the NIC
// does not know goes to the daemon. Authenticated sessions whose sequence
// number goes back are refused as replays.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_BFD_CONTROL = 3784;
const bit<16> PORT_BFD_ECHO = 3785;
const bit<8>  SINGLE_HOP_TTL = 255;
const PortId_t DAEMON_VPORT = (PortId_t)32w0x100;

typedef bit<12> SessionIdx_t;
const bit<32> SESSIONS = 4096;

enum bit<2> BfdState_t {
    ADMIN_DOWN = 0,
    DOWN       = 1,
    INIT       = 2,
    UP         = 3
}

enum bit<8> AuthType_t {
    NONE            = 0,
    SIMPLE_PASSWORD = 1,
    KEYED_MD5       = 2,
    KEYED_SHA1      = 4
}

error {
    BadBfdLength
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header bfd_t {
    bit<3>     version;
    bit<5>     diag;
    BfdState_t state;
    bit<1>     poll;
    bit<1>     final;
    bit<1>     cpi;
    bit<1>     authPresent;
    bit<1>     demand;
    bit<1>     multipoint;
    bit<8>     detectMult;
    bit<8>     length;
    bit<32>    myDiscriminator;
    bit<32>    yourDiscriminator;
    bit<32>    desiredMinTx;
    bit<32>    requiredMinRx;
    bit<32>    requiredMinEchoRx;
}

header auth_simple_t {
    AuthType_t  authType;
    bit<8>      authLen;
    bit<8>      keyId;
    varbit<128> password;
}

header auth_keyed_t {
    AuthType_t authType;
    bit<8>     authLen;
    bit<8>     keyId;
    bit<8>     reserved;
    bit<32>    seqNo;
}

header md5_digest_t {
    bit<128> digest;
}

header sha1_hash_t {
    bit<160> hash;
}

header_union auth_t {
    auth_simple_t simple;
    auth_keyed_t  keyed;
}

header_union digest_t {
    md5_digest_t md5;
    sha1_hash_t  sha1;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    bfd_t      bfd;
    auth_t     auth;
    digest_t   digest;
}

struct metadata_t {
    SessionIdx_t session;
    bit<8>       authLen;
    bool         echo;
}

// The length a control packet must announce: the fixed part and the
// authentication section it says it carries.
bit<8> expected_length(in bit<1> authPresent, in bit<8> authLen) {
    return authPresent == 1 ? 24 + authLen : 8w24;
}

parser BfdParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            PORT_BFD_CONTROL: parse_bfd;
            PORT_BFD_ECHO: parse_echo;
            default: accept;
        }
    }
    state parse_echo {
        meta.echo = true;
        transition accept;
    }
    state parse_bfd {
        pkt.extract(hdr.bfd);
        verify(hdr.bfd.version == 1, error.BadBfdLength);
        transition select(hdr.bfd.authPresent) {
            1: parse_auth;
            default: check_length;
        }
    }
    state parse_auth {
        bit<16> head = pkt.lookahead<bit<16>>();
        transition select(head[15:8]) {
            AuthType_t.SIMPLE_PASSWORD: parse_simple;
            AuthType_t.KEYED_MD5: parse_md5;
            AuthType_t.KEYED_SHA1: parse_sha1;
            default: accept;
        }
    }
    state parse_simple {
        bit<16> head = pkt.lookahead<bit<16>>();
        // Type, length and key id, then the password (1 to 16 bytes).
        pkt.extract(hdr.auth.simple, ((bit<32>)head[7:0] - 3) * 8);
        meta.authLen = hdr.auth.simple.authLen;
        transition check_length;
    }
    state parse_md5 {
        pkt.extract(hdr.auth.keyed);
        pkt.extract(hdr.digest.md5);
        meta.authLen = hdr.auth.keyed.authLen;
        transition check_length;
    }
    state parse_sha1 {
        pkt.extract(hdr.auth.keyed);
        pkt.extract(hdr.digest.sha1);
        meta.authLen = hdr.auth.keyed.authLen;
        transition check_length;
    }
    state check_length {
        verify(hdr.bfd.length == expected_length(hdr.bfd.authPresent, meta.authLen),
               error.BadBfdLength);
        transition accept;
    }
}

control BfdControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<64>, SessionIdx_t>(SESSIONS) last_rx;
    Register<bit<32>, SessionIdx_t>(SESSIONS) rx_count;
    Register<bit<32>, SessionIdx_t>(SESSIONS) auth_seq;
    Register<bit<16>, SessionIdx_t>(SESSIONS) last_header;   // flags and length
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) session_packets;

    action to_daemon() {
        send_to_port(DAEMON_VPORT);
    }
    action drop() {
        drop_packet();
    }

    action session(SessionIdx_t idx) {
        meta.session = idx;
    }
    // Sessions by our discriminator, with the neighbour's address and the
    // port they run on.
    table sessions {
        key = {
            hdr.bfd.yourDiscriminator : exact @name("discriminator");
            hdr.ipv4.srcAddr          : exact @name("neighbour");
            istd.input_port           : exact @name("port");
        }
        actions = { session; @defaultonly to_daemon; }
        const default_action = to_daemon();
        pna_direct_counter = session_packets;
        size = SESSIONS;
    }

    action echo_back() {
        bit<48> mac = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = mac;
        send_to_port(istd.input_port);
    }

    apply {
        if (meta.echo) {
            // An echo packet is addressed to its sender: it goes back as
            // it came, but for the Ethernet addresses.
            echo_back();
            exit;
        }
        if (!hdr.bfd.isValid()) {
            to_daemon();
            exit;
        }
        if (istd.parser_error != error.NoError || hdr.ipv4.ttl != SINGLE_HOP_TTL) {
            drop();
            exit;
        }
        switch (sessions.apply().action_run) {
            to_daemon: { exit; }
            session: { }
        }

        if (hdr.auth.keyed.isValid()) {
            bit<32> seen = auth_seq.read(meta.session);
            // Sequence numbers wrap: "back" is a signed distance.
            int<32> step = (int<32>)(hdr.auth.keyed.seqNo - seen);
            if (step < 0) {
                drop();
                exit;
            }
            auth_seq.write(meta.session, hdr.auth.keyed.seqNo);
        }

        last_rx.write(meta.session, (bit<64>)istd.timestamp);
        bit<32> n = rx_count.read(meta.session);
        rx_count.write(meta.session, n + 1);

        bit<16> flags = hdr.bfd.state ++ hdr.bfd.poll ++ hdr.bfd.final ++ hdr.bfd.cpi ++
                         hdr.bfd.authPresent ++ hdr.bfd.demand ++ hdr.bfd.multipoint ++
                         hdr.bfd.length;
        bit<16> previous = last_header.read(meta.session);
        last_header.write(meta.session, flags);
        switch (hdr.bfd.state) {
            BfdState_t.UP: {
                if (flags == previous && hdr.bfd.poll == 0 && hdr.bfd.final == 0) {
                    drop();
                } else {
                    to_daemon();
                }
            }
            default: { to_daemon(); }
        }
    }
}

control BfdDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.bfd);
        pkt.emit(hdr.auth);
        pkt.emit(hdr.digest);
    }
}

PNA_NIC(BfdParser(), BfdControl(), BfdDeparser()) main;
