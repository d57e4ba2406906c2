// Guards the RIPv2 updates that a host's routing daemon receives. The
// parser checks the IPv4 header checksum and the RIP version, reads ahead
// for an authentication entry, and then takes up to eight route entries
// into a header stack, as far as the UDP length goes. Only configured
// neighbours may speak: a table per source address and port names the
// neighbour's register slot, the metric offset of the link and the
// authentication it must use, and counts its updates; an unknown speaker is
// reported once a second per port through a digest and refused. Updates
// that come faster than the neighbour's minimum interval are refused, and
// requests are policed per port. Every route of an accepted update gets the
// link's offset added to its metric (saturating at infinity), and routes to
// martian destinations are poisoned, before the update goes to the daemon.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_RIP = 520;
const bit<16> AFI_AUTH = 0xffff;
const bit<16> AFI_INET = 2;
const bit<32> INFINITY = 16;
#define MAX_ROUTES 8

// The host's vports are numbered from here on; lower ports face the network.
const PortIdUint_t FIRST_VPORT = 0x100;
const PortId_t DAEMON_QUEUE = (PortId_t) 32w0x100;
const PortId_t BULK_QUEUE = (PortId_t) 32w0x101;
const bit<64> STRANGER_REPORT_GAP = 1000000000;

error { BadIpChecksum, NotRipVersion2, BadRipLength, BadAddressFamily }

enum bit<8> Command_t { REQUEST = 1, RESPONSE = 2 }
enum bit<16> AuthType_t { NONE = 0, PASSWORD = 2, KEYED_MD5 = 3 }
enum bit<8> Refusal_t { NONE = 0, MALFORMED = 1, STRANGER = 2, AUTH = 3, FLOOD = 4, POLICED = 5 }

typedef bit<8>  PeerSlot_t;
typedef bit<32> Metric_t;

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

header rip_t {
    Command_t command;
    bit<8>    version;
    bit<16>   zero;
}

header rip_auth_t {
    bit<16>    afi;
    AuthType_t type;
    bit<128>   data;
}

header rip_route_t {
    bit<16>  afi;
    bit<16>  tag;
    bit<32>  addr;
    bit<32>  mask;
    bit<32>  nextHop;
    Metric_t metric;
}

struct headers_t {
    ethernet_t              ethernet;
    ipv4_t                  ipv4;
    udp_t                   udp;
    rip_t                   rip;
    rip_auth_t              auth;
    rip_route_t[MAX_ROUTES] routes;
}

struct neighbour_t {
    PeerSlot_t slot;
    Metric_t   offset;
    AuthType_t auth;
    bit<64>    min_gap;
}

struct walk_t {
    bit<16> left;
    bit<8>  routes;
}

struct metadata_t {
    walk_t      walk;
    neighbour_t peer;
    bool        known;
    Refusal_t   refusal;
    bit<8>      poisoned;
}

// What the controller hears of a speaker it has not configured.
struct stranger_t {
    bit<32>      addr;
    PortIdUint_t port;
    Command_t    command;
}

parser RipParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ip_sum;

    state start {
        meta.walk = { 0, 0 };
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        ip_sum.clear();
        ip_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                     hdr.ipv4.totalLen, hdr.ipv4.identification,
                     hdr.ipv4.flags, hdr.ipv4.fragOffset,
                     hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                     hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        verify(ip_sum.get() == 0, error.BadIpChecksum);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            PORT_RIP: parse_rip;
            default: accept;
        }
    }
    state parse_rip {
        pkt.extract(hdr.rip);
        verify(hdr.rip.version == 2, error.NotRipVersion2);
        verify(hdr.udp.len >= 12, error.BadRipLength);
        meta.walk.left = hdr.udp.len - 12;
        transition select(pkt.lookahead<bit<16>>()) {
            AFI_AUTH: parse_auth;
            default: next_route;
        }
    }
    state parse_auth {
        pkt.extract(hdr.auth);
        meta.walk.left = meta.walk.left |-| 20;
        transition next_route;
    }
    // Route entries are 20 bytes; the rest of a long update stays payload.
    state next_route {
        transition select(meta.walk.left, meta.walk.routes) {
            (0, _): accept;
            (_, MAX_ROUTES): accept;
            (0 .. 19, _): reject_length;
            default: parse_route;
        }
    }
    state reject_length {
        verify(false, error.BadRipLength);
        transition accept;
    }
    state parse_route {
        pkt.extract(hdr.routes.next);
        verify(hdr.routes.last.afi == AFI_INET || hdr.rip.command == Command_t.REQUEST,
               error.BadAddressFamily);
        meta.walk.left = meta.walk.left - 20;
        meta.walk.routes = meta.walk.routes + 1;
        transition next_route;
    }
}

// Adds the link's offset to a route's metric and poisons martian routes.
#define ADJUST_ROUTE(i)                                                     \
    if (hdr.routes[i].isValid()) {                                          \
        bit<8> top = hdr.routes[i].addr[31:24];                             \
        bool martian = top == 0 || top == 127 || top >= 224;                \
        Metric_t m = hdr.routes[i].metric |+| meta.peer.offset;             \
        hdr.routes[i].metric = martian || m > INFINITY ? INFINITY : m;      \
        meta.poisoned = meta.poisoned |+| (martian ? 8w1 : 8w0);            \
    }

control RipControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<64>, PeerSlot_t>(256) last_update;
    Register<bit<64>, bit<8>>(256) last_stranger_report;
    Meter<bit<8>>(256, PNA_MeterType_t.PACKETS) request_rate;
    Counter<bit<32>, Refusal_t>(8, PNA_CounterType_t.PACKETS) refusals;
    Counter<bit<32>, PeerSlot_t>(256, PNA_CounterType_t.PACKETS) poisoned_updates;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) updates;
    Digest<stranger_t>() strangers;

    action neighbour(PeerSlot_t slot, Metric_t offset, AuthType_t auth, bit<64> min_gap) {
        updates.count();
        meta.known = true;
        meta.peer = { slot, offset, auth, min_gap };
    }
    action unknown(Metric_t offset) {
        updates.count();
        meta.known = false;
        meta.peer = { 0, offset, AuthType_t.NONE, 0 };
    }
    table neighbours {
        key = {
            hdr.ipv4.srcAddr                  : exact   @name("speaker");
            (PortIdUint_t) istd.input_port    : ternary @name("port");
        }
        actions = { neighbour; unknown; }
        default_action = unknown(1);
        pna_direct_counter = updates;
        size = 256;
    }

    action deliver(PortId_t queue) { send_to_port(queue); }
    action refuse(Refusal_t why) { meta.refusal = why; }
    table update_policy {
        key = {
            hdr.rip.command  : exact @name("command");
            meta.walk.routes : range @name("routes");
            hdr.auth.isValid() : exact @name("authenticated");
        }
        actions = { deliver; refuse; }
        default_action = refuse(Refusal_t.MALFORMED);
        const entries = {
            (Command_t.RESPONSE, 1 .. 4, false) : deliver(DAEMON_QUEUE);
            (Command_t.RESPONSE, 1 .. 4, true)  : deliver(DAEMON_QUEUE);
            (Command_t.RESPONSE, 5 .. 8, false) : deliver(BULK_QUEUE);
            (Command_t.RESPONSE, 5 .. 8, true)  : deliver(BULK_QUEUE);
            (Command_t.REQUEST,  0 .. 1, false) : deliver(DAEMON_QUEUE);
            (Command_t.REQUEST,  0 .. 1, true)  : deliver(DAEMON_QUEUE);
        }
        size = 16;
    }

    apply {
        meta.refusal = Refusal_t.NONE;
        meta.poisoned = 0;
        if ((PortIdUint_t) istd.input_port >= FIRST_VPORT) {
            // The daemon's own updates go out unchanged.
            send_to_port((PortId_t) 32w0);
            exit;
        }
        if (istd.parser_error != error.NoError) {
            refusals.count(Refusal_t.MALFORMED);
            drop_packet();
            exit;
        }
        if (!hdr.rip.isValid()) {
            send_to_port(DAEMON_QUEUE);
            exit;
        }

        bit<8> port_slot = ((PortIdUint_t) istd.input_port)[7:0];
        bit<64> now = (bit<64>) istd.timestamp;
        neighbours.apply();
        if (!meta.known) {
            bit<64> reported = last_stranger_report.read(port_slot);
            if (now - reported >= STRANGER_REPORT_GAP) {
                last_stranger_report.write(port_slot, now);
                strangers.pack({ hdr.ipv4.srcAddr, (PortIdUint_t) istd.input_port,
                                 hdr.rip.command });
            }
            meta.refusal = Refusal_t.STRANGER;
        } else if (meta.peer.auth != (hdr.auth.isValid() ? hdr.auth.type : AuthType_t.NONE)) {
            meta.refusal = Refusal_t.AUTH;
        } else if (hdr.rip.command == Command_t.REQUEST) {
            if (request_rate.execute(port_slot) == PNA_MeterColor_t.RED) {
                meta.refusal = Refusal_t.POLICED;
            }
        } else {
            bit<64> last = last_update.read(meta.peer.slot);
            if (now - last < meta.peer.min_gap) {
                meta.refusal = Refusal_t.FLOOD;
            } else {
                last_update.write(meta.peer.slot, now);
            }
        }
        if (meta.refusal != Refusal_t.NONE) {
            refusals.count(meta.refusal);
            drop_packet();
            exit;
        }

        switch (update_policy.apply().action_run) {
            refuse: {
                refusals.count(meta.refusal);
                drop_packet();
                exit;
            }
        }

        if (hdr.rip.command == Command_t.RESPONSE) {
            ADJUST_ROUTE(0)
            ADJUST_ROUTE(1)
            ADJUST_ROUTE(2)
            ADJUST_ROUTE(3)
            ADJUST_ROUTE(4)
            ADJUST_ROUTE(5)
            ADJUST_ROUTE(6)
            ADJUST_ROUTE(7)
            // The payload changed; IPv4 lets UDP go without a checksum.
            hdr.udp.checksum = 0;
            if (meta.poisoned != 0) {
                poisoned_updates.count(meta.peer.slot);
            }
        }
    }
}

control RipDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.rip);
        pkt.emit(hdr.auth);
        pkt.emit(hdr.routes);
    }
}

PNA_NIC(RipParser(), RipControl(), RipDeparser()) main;
