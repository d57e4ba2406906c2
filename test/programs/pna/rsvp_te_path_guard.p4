// A guard for the RSVP-TE signalling (RFC 2205, RFC 3209) that reaches a
// label edge router's control plane through the PNA NIC. RSVP messages come
// as IP protocol 46, Path messages under the router-alert option. The NIC
// reads the message's leading objects in a loop counted down by the message
// length (their headers into a header stack): the SESSION object of the
// LSP-tunnel kind, which must come first, then the RSVP_HOP and
// TIME_VALUES objects where present. Then:
//  - the previous hop must be a configured neighbour on the receiving port;
//  - a Path message must ask for a tunnel the router admits, by tunnel
//    end, tunnel id range and ingress (the extended tunnel id);
//  - refreshes of a session faster than a quarter of the refresh period the
//    message itself announces are dropped (a PathTear forgets the session);
//  - a message whose send TTL differs from the IP TTL has crossed a router
//    without RSVP, which is counted, not dropped.
// Messages are counted per type; malformed ones are dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_RSVP = 46;
const bit<8>  IPOPT_ROUTER_ALERT = 0x94;
const PortId_t CONTROL_PORT = (PortId_t) 32w0;
const bit<32> SESSIONS = 4096;

error { BadRsvpVersion, BadObjectLength, ObjectOrder, UnknownObject }

enum bit<8> msg_type_t {
    PATH      = 1,
    RESV      = 2,
    PATH_ERR  = 3,
    RESV_ERR  = 4,
    PATH_TEAR = 5,
    RESV_TEAR = 6,
    RESV_CONF = 7,
    HELLO     = 20
}

// Cells after the per-type ones.
const bit<8> EV_MALFORMED = 24;
const bit<8> EV_STRANGER = 25;
const bit<8> EV_NOT_ADMITTED = 26;
const bit<8> EV_TOO_FAST = 27;
const bit<8> EV_NON_RSVP_HOP = 28;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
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

header router_alert_t {
    bit<8>  type;
    bit<8>  length;
    bit<16> value;
}

header rsvp_t {
    bit<4>     version;
    bit<4>     flags;
    msg_type_t msgType;
    bit<16>    checksum;
    bit<8>     sendTtl;
    bit<8>     reserved;
    bit<16>    length;
}

header object_t {
    bit<16> length;
    bit<8>  classNum;
    bit<8>  cType;
}

header session_t {
    bit<32> tunnelEnd;
    bit<16> reserved;
    bit<16> tunnelId;
    bit<32> extTunnelId;
}

header hop_t {
    bit<32> address;
    bit<32> lih;
}

header time_values_t {
    bit<32> refreshMs;
}

struct headers_t {
    ethernet_t     ethernet;
    ipv4_t         ipv4;
    router_alert_t alert;
    rsvp_t         rsvp;
    object_t[3]    objects;
    session_t      session;
    hop_t          hop;
    time_values_t  times;
}

struct meta_t {
    bit<32> slot;
}

parser RsvpParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    bit<16> remaining;
    bit<8>  previous_class = 0;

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
            (5, 0, PROTO_RSVP): parse_rsvp;
            (6, 0, PROTO_RSVP): parse_alert;
            default: accept;
        }
    }
    state parse_alert {
        pkt.extract(hdr.alert);
        transition select(hdr.alert.type) {
            IPOPT_ROUTER_ALERT: parse_rsvp;
            default: accept;
        }
    }
    state parse_rsvp {
        pkt.extract(hdr.rsvp);
        verify(hdr.rsvp.version == 1, error.BadRsvpVersion);
        verify(hdr.rsvp.length >= 8, error.BadObjectLength);
        remaining = hdr.rsvp.length - 8;
        transition next_object;
    }
    // The leading objects, in the order the RFCs give them: SESSION first,
    // then RSVP_HOP and TIME_VALUES where the message has them. Their
    // bodies stay in the packet in that order, so what the NIC forwards is
    // what it received.
    state next_object {
        transition select(remaining) {
            0: accept;
            default: peek_object;
        }
    }
    state peek_object {
        transition select(pkt.lookahead<object_t>().classNum) {
            1: parse_object;
            3: parse_object;
            5: parse_object;
            default: accept;
        }
    }
    state parse_object {
        pkt.extract(hdr.objects.next);
        bit<16> len = hdr.objects.last.length;
        bit<8> cls = hdr.objects.last.classNum;
        verify(len >= 4 && len[1:0] == 0 && len <= remaining, error.BadObjectLength);
        verify(cls > previous_class && (previous_class != 0 || cls == 1), error.ObjectOrder);
        previous_class = cls;
        remaining = remaining - len;
        bit<8> ctype = hdr.objects.last.cType;
        // Only the IPv4 LSP-tunnel forms are known.
        verify((cls == 1 && ctype == 7 && len == 16) || (cls == 3 && ctype == 1 && len == 12)
               || (cls == 5 && ctype == 1 && len == 8), error.UnknownObject);
        transition select(cls) {
            1: parse_session;
            3: parse_hop;
            default: parse_times;
        }
    }
    state parse_session {
        pkt.extract(hdr.session);
        transition next_object;
    }
    state parse_hop {
        pkt.extract(hdr.hop);
        transition next_object;
    }
    state parse_times {
        pkt.extract(hdr.times);
        transition next_object;
    }
}

control RsvpControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<8>>(32, PNA_CounterType_t.PACKETS) events;
    Register<bit<32>, bit<32>>(SESSIONS) last_refresh;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) session_hash;

    action reject(bit<8> why) {
        events.count(why);
        drop_packet();
    }
    action neighbour() { }
    table neighbours {
        key = {
            istd.input_port : exact @name("port");
            hdr.hop.address : lpm @name("previous_hop");
        }
        actions = { neighbour; reject; }
        const default_action = reject(EV_STRANGER);
        size = 256;
    }

    action admit() { }
    table tunnels {
        key = {
            hdr.session.tunnelEnd : exact @name("tunnel_end");
            hdr.session.tunnelId  : range @name("tunnel_id");
            hdr.session.extTunnelId : ternary @name("ingress");
        }
        actions = { admit; reject; }
        const default_action = reject(EV_NOT_ADMITTED);
        size = 1024;
    }

    apply {
        if (!hdr.rsvp.isValid()) {
            if (istd.parser_error != error.NoError) {
                events.count(EV_MALFORMED);
                drop_packet();
            } else {
                send_to_port(istd.input_port == CONTROL_PORT ? (PortId_t) 32w1 : CONTROL_PORT);
            }
            return;
        }
        if (istd.input_port == CONTROL_PORT) {
            // The router's own messages go out unchecked.
            send_to_port((PortId_t) 32w1);
            return;
        }
        if (istd.parser_error != error.NoError
            || (!hdr.session.isValid() && hdr.rsvp.msgType != msg_type_t.HELLO)) {
            events.count(EV_MALFORMED);
            drop_packet();
            return;
        }
        events.count((bit<8>) hdr.rsvp.msgType);
        if (hdr.rsvp.msgType == msg_type_t.HELLO) {
            // Hellos (RFC 3209) carry no session; the neighbour is the source.
            send_to_port(CONTROL_PORT);
            return;
        }
        if (hdr.rsvp.sendTtl != hdr.ipv4.ttl) {
            events.count(EV_NON_RSVP_HOP);
        }
        if (hdr.hop.isValid()) {
            switch (neighbours.apply().action_run) {
                reject: { return; }
                default: { }
            }
        }
        meta.slot = session_hash.get_hash(32w0, { hdr.session.tunnelEnd, hdr.session.tunnelId,
                                                  hdr.session.extTunnelId }, SESSIONS);
        if (hdr.rsvp.msgType == msg_type_t.PATH) {
            switch (tunnels.apply().action_run) {
                reject: { return; }
                default: { }
            }
            bit<32> now = ((TimestampUint_t) istd.timestamp)[31:0];
            bit<32> last = last_refresh.read(meta.slot);
            // A quarter of the period, in microseconds.
            bit<32> quarter = hdr.times.isValid() ? hdr.times.refreshMs * 250 : 32w7500000;
            if (last != 0 && now - last < quarter) {
                events.count(EV_TOO_FAST);
                drop_packet();
                return;
            }
            last_refresh.write(meta.slot, now == 0 ? 32w1 : now);
        } else if (hdr.rsvp.msgType == msg_type_t.PATH_TEAR) {
            last_refresh.write(meta.slot, 0);
        }
        send_to_port(CONTROL_PORT);
    }
}

control RsvpDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.alert);
        pkt.emit(hdr.rsvp);
        pkt.emit(hdr.objects[0]);
        pkt.emit(hdr.session);
        pkt.emit(hdr.objects[1]);
        pkt.emit(hdr.hop);
        pkt.emit(hdr.objects[2]);
        pkt.emit(hdr.times);
    }
}

PNA_NIC(RsvpParser(), RsvpControl(), RsvpDeparser()) main;
