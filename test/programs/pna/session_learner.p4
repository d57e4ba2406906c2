// Learns the UDP and TCP sessions the host opens. The parser checks the
// IPv4 header and the UDP length, with errors of its own that the control
// counts and drops. The session table learns each new host session from its
// default action, with an expiry profile a range rule table picks from the
// service; the controller hears of idle entries and deletes them. Network
// packets must hit a session or are dropped; new sessions go out as digests.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<32> MAX_SESSIONS = 32768;
// The host's vports are numbered from here on; lower ports face the network.
const PortIdUint_t FIRST_VPORT = 0x100;

error { BadIpVersion, BadIpLength, ShortL4Length }
enum bit<8> Proto_t { TCP = 6, UDP = 17 }
enum bit<2> Side_t { HOST = 1, NET = 2 }
typedef bit<16> L4Port_t;
type bit<16> SessionTag_t;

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
    Proto_t protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header l4_t {
    L4Port_t srcPort;
    L4Port_t dstPort;
    bit<16>  lenOrSeq;
    bit<16>  csumOrSeq;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    l4_t       l4;
}

struct endpoint_t { bit<32> addr; L4Port_t port; }

struct session_key_t {
    endpoint_t host;
    endpoint_t peer;
    Proto_t    proto;
}

struct metadata_t {
    Side_t                side;
    session_key_t         key;
    ExpireTimeProfileId_t profile;
    SessionTag_t          tag;
}

// What the control plane hears of a new session.
struct new_session_t {
    session_key_t key;
    SessionTag_t  tag;
    PortId_t      port;
}

// What a learnt entry keeps.
struct learnt_t { SessionTag_t tag; }

parser LearnParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        verify(hdr.ipv4.version == 4, error.BadIpVersion);
        verify(hdr.ipv4.ihl == 5 && hdr.ipv4.totalLen >= 20, error.BadIpLength);
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, Proto_t.TCP): parse_l4;
            (0, Proto_t.UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        verify(pkt.lookahead<l4_t>().lenOrSeq >= 8, error.ShortL4Length);
        transition parse_l4;
    }
    state parse_l4 {
        pkt.extract(hdr.l4);
        transition accept;
    }
}

control LearnControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Digest<new_session_t>() new_sessions;
    Counter<bit<32>, bit<3>>(8, PNA_CounterType_t.PACKETS) bad_packets;
    Register<bit<16>, bit<1>>(1) next_tag;

    action profile(ExpireTimeProfileId_t p) { meta.profile = p; }
    table service_profile {
        key = {
            meta.key.proto     : exact @name("proto");
            meta.key.peer.port : range @name("port");
        }
        actions = { profile; }
        const default_action = profile((ExpireTimeProfileId_t) 8w4);
        const entries = {
            (Proto_t.UDP, 53 .. 53)     : profile((ExpireTimeProfileId_t) 8w1);
            (Proto_t.TCP, 0 .. 1023)    : profile((ExpireTimeProfileId_t) 8w2);
            (Proto_t.TCP, 1024 .. 65535): profile((ExpireTimeProfileId_t) 8w3);
        }
        size = 16;
    }

    action established(SessionTag_t tag) { meta.tag = tag; restart_expire_timer(); }
    action learn() {
        bit<16> t = next_tag.read(0);
        next_tag.write(0, t + 1);
        meta.tag = (SessionTag_t) t;
        learnt_t data = { tag = meta.tag };
        add_entry("established", data, meta.profile);
    }
    @noWarn("ignore-prop")
    table sessions {
        key = {
            meta.key.host.addr : exact @name("host_addr");
            meta.key.host.port : exact @name("host_port");
            meta.key.peer.addr : exact @name("peer_addr");
            meta.key.peer.port : exact @name("peer_port");
            meta.key.proto     : exact @name("proto");
        }
        actions = { @tableonly established; @defaultonly learn; }
        const default_action = learn;
        add_on_miss = true;
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = MAX_SESSIONS;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            bad_packets.count(istd.parser_error == error.ShortL4Length ? 3w1 :
                              istd.parser_error == error.BadIpLength ? 3w2 : 3w3);
            drop_packet();
            exit;
        }
        if (!hdr.l4.isValid()) { return; }
        meta.side = (PortIdUint_t) istd.input_port >= FIRST_VPORT ? Side_t.HOST : Side_t.NET;
        meta.key.proto = hdr.ipv4.protocol;
        if (meta.side == Side_t.HOST) {
            meta.key.host = { hdr.ipv4.srcAddr, hdr.l4.srcPort };
            meta.key.peer = { hdr.ipv4.dstAddr, hdr.l4.dstPort };
        } else {
            meta.key.host = { hdr.ipv4.dstAddr, hdr.l4.dstPort };
            meta.key.peer = { hdr.ipv4.srcAddr, hdr.l4.srcPort };
        }
        // A network miss learns too, with profile 0, the controller's shortest.
        if (meta.side == Side_t.HOST) {
            service_profile.apply();
        } else {
            meta.profile = (ExpireTimeProfileId_t) 8w0;
        }
        switch (sessions.apply().action_run) {
            established: {}
            learn: {
                if (meta.side == Side_t.HOST) {
                    new_sessions.pack({ meta.key, meta.tag, istd.input_port });
                } else {
                    bad_packets.count(4);
                    drop_packet();
                }
            }
        }
    }
}

control LearnDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(LearnParser(), LearnControl(), LearnDeparser()) main;
