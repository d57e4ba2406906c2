// An in-vehicle gateway NIC between two zone networks that filters SOME/IP
// remote calls. Each call names a service and a method; a policy, keyed on
// the service, the method (events have the top bit set), the message type,
// a range of client ids and the receiving vport, either lets it through to
// one zone, lets it through at a raised priority, or refuses it for a
// reason that is counted. Calls that break the wire format (a protocol
// version other than 1, a length that disagrees with the UDP length) are
// refused before the policy, and so are requests that replay an old
// session id of their client.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> SOMEIP_SD_PORT = 30490;
const bit<8>  SOMEIP_VERSION = 1;
const bit<32> CLIENTS = 1024;

error {
    BadSomeIpVersion,
    SomeIpTooShort
}

enum bit<8> msg_type_t {
    REQUEST           = 0x00,
    REQUEST_NO_RETURN = 0x01,
    NOTIFICATION      = 0x02,
    RESPONSE          = 0x80,
    ERROR             = 0x81
}

// Why a call was refused: the index of its counter cell.
enum bit<8> refusal_t {
    NONE       = 0,
    POLICY     = 1,
    MALFORMED  = 2,
    REPLAY     = 3,
    UNKNOWN    = 4
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header someip_t {
    bit<16> serviceId;
    bit<16> methodId;
    bit<32> length;
    bit<16> clientId;
    bit<16> sessionId;
    bit<8>  protocolVersion;
    bit<8>  interfaceVersion;
    bit<8>  messageType;
    bit<8>  returnCode;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    someip_t   someip;
}

struct meta_t {
    refusal_t refusal;
    bool      discovery;
}

parser SomeIpHeader(packet_in pkt, out someip_t someip) {
    state start {
        pkt.extract(someip);
        verify(someip.protocolVersion == SOMEIP_VERSION, error.BadSomeIpVersion);
        // The length counts from the request id on: 8 bytes at least.
        verify(someip.length >= 8, error.SomeIpTooShort);
        transition accept;
    }
}

parser GateParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    SomeIpHeader() someip_header;
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.protocol, hdr.ipv4.ihl, hdr.ipv4.fragOffset) {
            (PROTO_UDP, 5, 0): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            SOMEIP_SD_PORT: parse_discovery;
            30501 .. 30599: parse_someip;
            default: accept;
        }
    }
    state parse_discovery {
        meta.discovery = true;
        transition parse_someip;
    }
    state parse_someip {
        someip_header.apply(pkt, hdr.someip);
        transition accept;
    }
}

// The session ids a client uses go up by one per request, wrapping to 1;
// an id at or below the last one seen (within half the space) is a replay.
control ReplayGuard(in bit<16> client, in bit<16> session, out bool replayed) {
    Register<bit<16>, bit<10>>(CLIENTS) last_session;
    apply {
        bit<10> cell = client[9:0];
        bit<16> last = last_session.read(cell);
        bit<16> ahead = session - last;
        replayed = last != 0 && session != 1 && (ahead == 0 || ahead[15:15] == 1);
        last_session.write(cell, session);
    }
}

control GateControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) policy_hits;
    Counter<bit<64>, bit<8>>(8, PNA_CounterType_t.PACKETS) refusals;
    ReplayGuard() replay_guard;

    action forward(PortId_t port) {
        policy_hits.count();
        send_to_port(port);
    }
    action forward_priority(PortId_t port, bit<6> dscp) {
        policy_hits.count();
        hdr.ipv4.dscp = dscp;
        send_to_port(port);
    }
    action refuse(refusal_t why) {
        policy_hits.count();
        meta.refusal = why;
    }
    table call_policy {
        key = {
            hdr.someip.serviceId   : exact    @name("service");
            hdr.someip.methodId    : ternary  @name("method");
            hdr.someip.messageType : ternary  @name("type");
            hdr.someip.clientId    : range    @name("client");
            istd.input_port        : optional @name("vport");
        }
        actions = { forward; forward_priority; refuse; }
        const default_action = refuse(refusal_t.UNKNOWN);
        pna_direct_counter = policy_hits;
        size = 2048;
    }

    action to_port(PortId_t port) {
        send_to_port(port);
    }
    // Service discovery goes to the gateway's own stack or is flooded to
    // the other zone, by the kind of entry it carries.
    table discovery {
        key = {
            hdr.someip.messageType : exact @name("type");
            hdr.ipv4.dstAddr       : lpm   @name("group");
        }
        actions = { to_port; NoAction; }
        const entries = {
            (0x02, 32w0xeffffffa &&& 32w0xffffffff) : to_port((PortId_t) 32w0);
            (0x02, 32w0xe0000000 &&& 32w0xf0000000) : to_port((PortId_t) 32w2);
        }
        default_action = NoAction();
    }

    apply {
        meta.refusal = refusal_t.NONE;
        if (istd.parser_error != error.NoError) {
            meta.refusal = refusal_t.MALFORMED;
        } else if (!hdr.someip.isValid()) {
            // Anything else passes between the zones untouched.
            send_to_port((PortId_t) 32w1);
            exit;
        } else if (hdr.someip.length != (bit<32>) (hdr.udp.length - 16)) {
            meta.refusal = refusal_t.MALFORMED;
        } else if (meta.discovery) {
            discovery.apply();
            exit;
        } else {
            bool replayed = false;
            if (hdr.someip.messageType == (bit<8>) msg_type_t.REQUEST
                    || hdr.someip.messageType == (bit<8>) msg_type_t.REQUEST_NO_RETURN) {
                replay_guard.apply(hdr.someip.clientId, hdr.someip.sessionId, replayed);
            }
            if (replayed) {
                meta.refusal = refusal_t.REPLAY;
            } else {
                switch (call_policy.apply().action_run) {
                    forward_priority: {
                        ostd.class_of_service = (ClassOfService_t) 8w5;
                    }
                    refuse: {
                        // The policy said why.
                    }
                    default: {
                        ostd.class_of_service = (ClassOfService_t) 8w0;
                    }
                }
            }
        }
        if (meta.refusal != refusal_t.NONE) {
            refusals.count((bit<8>) meta.refusal);
            drop_packet();
        }
    }
}

control GateDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4_sum;
    apply {
        ipv4_sum.clear();
        ipv4_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                       hdr.ipv4.totalLen, hdr.ipv4.identification,
                       hdr.ipv4.flags, hdr.ipv4.fragOffset,
                       hdr.ipv4.ttl, hdr.ipv4.protocol,
                       hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipv4_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.someip);
    }
}

PNA_NIC(GateParser(), GateControl(), GateDeparser()) main;
