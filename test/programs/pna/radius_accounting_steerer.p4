// Steers RADIUS traffic arriving from the network access servers. The
// parser walks the attributes of each RADIUS message into a stack of header
// unions (Acct-Status-Type, Framed-IP-Address and NAS-IP-Address in fixed
// forms, Acct-Session-Id and every other attribute as variable-length
// bytes), reading each attribute's type and length ahead. Only servers that
// the controller lists may send: each has its requests policed by a direct
// meter of its entry. Accounting requests are spread over a bank of
// collector vports by a hash of the subscriber's framed address, so that
// every record of one session reaches the same collector, and each session
// is learnt on its first record with an expiry that follows the session:
// long while it runs, short once it stops. New sessions go to the
// controller as digests; a register per server notes the last request so
// that retransmissions can be counted apart.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_AUTH = 1812;
const bit<16> PORT_ACCT = 1813;
#define MAX_ATTRS 8

// The host's vports are numbered from here on; lower ports face the network.
const PortIdUint_t FIRST_VPORT = 0x100;
const PortId_t DEFAULT_QUEUE = (PortId_t) 32w0x100;
const PortId_t UPLINK = (PortId_t) 32w0;

const ExpireTimeProfileId_t RUNNING_PROFILE = (ExpireTimeProfileId_t) 8w2;
const ExpireTimeProfileId_t STOPPED_PROFILE = (ExpireTimeProfileId_t) 8w1;

error { BadRadiusLength, BadAttributeLength }

enum bit<8> Code_t {
    ACCESS_REQUEST  = 1,
    ACCESS_ACCEPT   = 2,
    ACCESS_REJECT   = 3,
    ACCT_REQUEST    = 4,
    ACCT_RESPONSE   = 5,
    ACCESS_CHALLENGE = 11
}

enum bit<32> AcctStatus_t {
    NONE    = 0,
    START   = 1,
    STOP    = 2,
    INTERIM = 3,
    ACCT_ON  = 7,
    ACCT_OFF = 8
}

enum bit<8> Verdict_t { PASS = 0, STRANGER = 1, POLICED = 2, MALFORMED = 3, RETRANSMIT = 4 }

typedef bit<10> ServerSlot_t;
type bit<32> SubscriberAddr_t;
type bit<32> ServerAddr_t;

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
    bit<16> len;
    bit<16> checksum;
}

header radius_t {
    Code_t   code;
    bit<8>   identifier;
    bit<16>  length;
    bit<128> authenticator;
}

// An attribute whose value is one 32-bit word.
header attr_word_t {
    bit<8>  type;
    bit<8>  length;
    bit<32> value;
}

header attr_bytes_t {
    bit<8>       type;
    bit<8>       length;
    varbit<2024> value;
}

header_union attr_t {
    attr_word_t  word;
    attr_bytes_t bytes;
}

struct headers_t {
    ethernet_t        ethernet;
    ipv4_t            ipv4;
    udp_t             udp;
    radius_t          radius;
    attr_t[MAX_ATTRS] attrs;
}

struct walk_t {
    bit<16> left;
    bit<8>  count;
    bit<8>  length;
}

struct accounting_t {
    AcctStatus_t     status;
    SubscriberAddr_t framed;
    ServerAddr_t     nas;
    bool             has_session_id;
}

struct steering_t {
    PortIdUint_t          base;
    PortIdUint_t          spread;
    PortIdUint_t          collector;
    ExpireTimeProfileId_t profile;
}

struct metadata_t {
    walk_t       walk;
    accounting_t acct;
    steering_t   steer;
    Verdict_t    verdict;
}

// What the controller hears of a session the NIC has not seen before.
struct session_start_t {
    SubscriberAddr_t framed;
    ServerAddr_t     nas;
    AcctStatus_t     status;
    PortIdUint_t     collector;
}

// What a learnt session entry keeps.
struct session_data_t {
    PortIdUint_t collector;
}

parser RadiusParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.walk = { 0, 0, 0 };
        meta.acct = { AcctStatus_t.NONE, (SubscriberAddr_t) 32w0, (ServerAddr_t) 32w0, false };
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
            PORT_AUTH: parse_radius;
            PORT_ACCT: parse_radius;
            default: accept;
        }
    }
    state parse_radius {
        pkt.extract(hdr.radius);
        verify(hdr.radius.length >= 20 && hdr.radius.length <= 4096, error.BadRadiusLength);
        meta.walk.left = hdr.radius.length - 20;
        transition next_attr;
    }
    // Attributes follow while the message has bytes left and the stack room.
    state next_attr {
        transition select(meta.walk.left, meta.walk.count) {
            (0, _): accept;
            (_, MAX_ATTRS): accept;
            default: parse_attr;
        }
    }
    state parse_attr {
        bit<48> head = pkt.lookahead<bit<48>>();
        meta.walk.length = head[39:32];
        verify(meta.walk.length >= 2 && (bit<16>) meta.walk.length <= meta.walk.left,
               error.BadAttributeLength);
        meta.walk.left = meta.walk.left |-| (bit<16>) meta.walk.length;
        meta.walk.count = meta.walk.count + 1;
        transition select(head[47:32]) {
            0x2806: acct_status;      // Acct-Status-Type
            0x0806: framed_address;   // Framed-IP-Address
            0x0406: nas_address;      // NAS-IP-Address
            0x2c00 &&& 0xff00: session_id;
            default: other;
        }
    }
    state acct_status {
        meta.acct.status = (AcctStatus_t) pkt.lookahead<bit<48>>()[31:0];
        transition word;
    }
    state framed_address {
        meta.acct.framed = (SubscriberAddr_t) pkt.lookahead<bit<48>>()[31:0];
        transition word;
    }
    state nas_address {
        meta.acct.nas = (ServerAddr_t) pkt.lookahead<bit<48>>()[31:0];
        transition word;
    }
    state word {
        pkt.extract(hdr.attrs.next.word);
        transition next_attr;
    }
    state session_id {
        meta.acct.has_session_id = true;
        transition other;
    }
    state other {
        pkt.extract(hdr.attrs.next.bytes, ((bit<32>) meta.walk.length - 2) << 3);
        transition next_attr;
    }
}

control RadiusControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Hash<ServerSlot_t>(PNA_HashAlgorithm_t.CRC16) server_hash;
    Hash<PortIdUint_t>(PNA_HashAlgorithm_t.CRC32) collector_hash;
    Register<bit<32>, ServerSlot_t>(1024) last_request;
    Counter<bit<32>, Verdict_t>(8, PNA_CounterType_t.PACKETS_AND_BYTES) verdicts;
    DirectMeter(PNA_MeterType_t.PACKETS) server_rate;
    Digest<session_start_t>() session_starts;

    PNA_MeterColor_t colour = PNA_MeterColor_t.GREEN;

    action known_server() {
        colour = server_rate.execute();
    }
    action stranger() {
        meta.verdict = Verdict_t.STRANGER;
    }
    table servers {
        key = { hdr.ipv4.srcAddr : exact @name("server"); }
        actions = { known_server; stranger; }
        const default_action = stranger();
        pna_direct_meter = server_rate;
        size = 512;
    }

    action spread(PortIdUint_t base, PortIdUint_t width, ExpireTimeProfileId_t profile) {
        meta.steer.base = base;
        meta.steer.spread = width;
        meta.steer.profile = profile;
    }
    action to_queue(PortId_t queue) {
        send_to_port(queue);
    }
    table accounting_policy {
        key = {
            hdr.radius.code  : exact    @name("code");
            meta.acct.status : ternary  @name("status");
            meta.acct.nas    : optional @name("nas");
        }
        actions = { spread; to_queue; }
        default_action = to_queue(DEFAULT_QUEUE);
        const entries = {
            (Code_t.ACCT_REQUEST, AcctStatus_t.STOP, _) : spread(0x200, 16, STOPPED_PROFILE);
            // Start and interim records (1 and 3) share one entry.
            (Code_t.ACCT_REQUEST, AcctStatus_t.START &&& 0xfffffffd, _) :
                spread(0x200, 16, RUNNING_PROFILE);
            (Code_t.ACCT_REQUEST, AcctStatus_t.ACCT_ON, _)  : to_queue((PortId_t) 32w0x101);
            (Code_t.ACCT_REQUEST, AcctStatus_t.ACCT_OFF, _) : to_queue((PortId_t) 32w0x101);
            (Code_t.ACCESS_REQUEST, _, _) : to_queue((PortId_t) 32w0x102);
        }
        size = 64;
    }

    action track(PortIdUint_t collector) {
        meta.steer.collector = collector;
        set_entry_expire_time(meta.steer.profile);
    }
    action learn() {
        session_data_t data = { collector = meta.steer.collector };
        add_entry("track", data, meta.steer.profile);
    }
    @noWarn("ignore-prop")
    table sessions {
        key = { meta.acct.framed : exact @name("subscriber"); }
        actions = { @tableonly track; @defaultonly learn; }
        const default_action = learn;
        add_on_miss = true;
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = 65536;
    }

    apply {
        meta.verdict = Verdict_t.PASS;
        meta.steer = { 0, 0, 0, RUNNING_PROFILE };
        if (istd.parser_error != error.NoError) {
            verdicts.count(Verdict_t.MALFORMED);
            drop_packet();
            return;
        }
        if ((PortIdUint_t) istd.input_port >= FIRST_VPORT) {
            // Responses and anything else the host sends go to the network.
            send_to_port(UPLINK);
            return;
        }
        if (!hdr.radius.isValid()) {
            send_to_port(DEFAULT_QUEUE);
            return;
        }

        servers.apply();
        if (meta.verdict == Verdict_t.STRANGER || colour == PNA_MeterColor_t.RED) {
            verdicts.count(meta.verdict == Verdict_t.STRANGER ? Verdict_t.STRANGER
                                                              : Verdict_t.POLICED);
            drop_packet();
            return;
        }

        // A request with the identifier and authenticator of the previous
        // one from the same server and port is a retransmission.
        ServerSlot_t slot = server_hash.get_hash({ hdr.ipv4.srcAddr, hdr.udp.srcPort });
        bit<32> seen = hdr.radius.identifier ++ hdr.radius.authenticator[23:0];
        if (last_request.read(slot) == seen) {
            verdicts.count(Verdict_t.RETRANSMIT);
        } else {
            last_request.write(slot, seen);
        }

        switch (accounting_policy.apply().action_run) {
            spread: {
                meta.steer.collector = collector_hash.get_hash(meta.steer.base,
                                                               { meta.acct.framed },
                                                               meta.steer.spread);
                if (meta.acct.framed != (SubscriberAddr_t) 32w0) {
                    switch (sessions.apply().action_run) {
                        learn: {
                            session_starts.pack({ meta.acct.framed, meta.acct.nas,
                                                  meta.acct.status, meta.steer.collector });
                        }
                    }
                }
                send_to_port((PortId_t) meta.steer.collector);
            }
        }
        verdicts.count(meta.verdict);
    }
}

control RadiusDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.radius);
        pkt.emit(hdr.attrs);
    }
}

PNA_NIC(RadiusParser(), RadiusControl(), RadiusDeparser()) main;
