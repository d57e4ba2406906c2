// An OSPF adjacency guard on the PNA NIC of a router. OSPF packets from the
// network are checked before they reach the routing daemon on the host:
// the parser refuses malformed headers with errors of its own, and the
// pipeline runs a chain of small tables, each picking the next by the
// action it ran: the interface must run OSPF, the area must match the
// interface, the neighbour must be known for its packet type (or be a
// Hello from an allowed subnet), and its authentication type must be the
// area's. A packet that fails any step stops the chain there, counted by
// its reason; the reasons and the packet types are serializable enums that
// the tables take as keys and as action parameters.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_OSPF = 89;
const PortId_t HOST_PORT = (PortId_t) 32w0x100;

error {
    OspfBadVersion,
    OspfBadType,
    OspfTooShort
}

enum bit<8> OspfType {
    HELLO = 1,
    DB_DESC = 2,
    LS_REQUEST = 3,
    LS_UPDATE = 4,
    LS_ACK = 5
}

enum bit<8> Reason {
    ACCEPTED = 0,
    NOT_OSPF_PORT = 1,
    AREA_MISMATCH = 2,
    UNKNOWN_NEIGHBOR = 3,
    AUTH_MISMATCH = 4,
    TTL_SECURITY = 5,
    PARSE_ERROR = 6
}

enum bit<16> AuthType {
    NONE = 0,
    SIMPLE = 1,
    CRYPTO = 2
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

header ospf_t {
    bit<8>   version;
    OspfType type;
    bit<16>  length;
    bit<32>  routerId;
    bit<32>  areaId;
    bit<16>  checksum;
    AuthType authType;
    bit<64>  auth;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ospf_t     ospf;
}

struct metadata_t {
    bit<16>  ifindex;
    bit<32>  area;
    AuthType area_auth;
    Reason   reason;
    bit<8>   min_ttl;
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (5, 0, PROTO_OSPF): parse_ospf;
            default: accept;
        }
    }
    state parse_ospf {
        // The version and the type are checked before the whole header is
        // taken, so that a stray protocol-89 packet costs no extraction.
        bit<16> head = pkt.lookahead<bit<16>>();
        verify(head[15:8] == 2, error.OspfBadVersion);
        verify(head[7:0] >= 1 && head[7:0] <= 5, error.OspfBadType);
        pkt.extract(hdr.ospf);
        verify(hdr.ospf.length >= 24, error.OspfTooShort);
        transition accept;
    }
}

// One step of the chain: the verdict so far is kept unless this step
// refuses the packet.
action refuse(inout metadata_t meta, Reason why) {
    if (meta.reason == Reason.ACCEPTED) {
        meta.reason = why;
    }
}

control NeighborChecks(in headers_t hdr, inout metadata_t meta) {
    action known() {
    }
    action unknown(Reason why) {
        refuse(meta, why);
    }
    action hello_subnet(bit<8> min_ttl) {
        meta.min_ttl = min_ttl;
    }

    table neighbors {
        key = {
            meta.ifindex         : exact;
            hdr.ospf.routerId    : exact;
            hdr.ospf.type        : exact;
        }
        actions = { known; unknown; }
        default_action = unknown(Reason.UNKNOWN_NEIGHBOR);
        size = 1024;
    }

    table hello_sources {
        key = {
            meta.ifindex     : exact;
            hdr.ipv4.srcAddr : lpm;
        }
        actions = { hello_subnet; unknown; }
        default_action = unknown(Reason.UNKNOWN_NEIGHBOR);
        size = 256;
    }

    table auth_check {
        key = {
            meta.area_auth     : exact;
            hdr.ospf.authType  : exact;
        }
        actions = { known; unknown; }
        const entries = {
            (AuthType.NONE, AuthType.NONE)     : known();
            (AuthType.SIMPLE, AuthType.SIMPLE) : known();
            (AuthType.CRYPTO, AuthType.CRYPTO) : known();
        }
        default_action = unknown(Reason.AUTH_MISMATCH);
        size = 4;
    }

    apply {
        if (hdr.ospf.type == OspfType.HELLO) {
            switch (hello_sources.apply().action_run) {
                unknown: { return; }
                hello_subnet: {
                    if (hdr.ipv4.ttl < meta.min_ttl) {
                        refuse(meta, Reason.TTL_SECURITY);
                        return;
                    }
                }
            }
        } else {
            switch (neighbors.apply().action_run) {
                unknown: { return; }
                default: { }
            }
        }
        auth_check.apply();
    }
}

control GuardControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, Reason>(8, PNA_CounterType_t.PACKETS) verdicts;
    Counter<bit<32>, bit<8>>(8, PNA_CounterType_t.PACKETS) types;
    NeighborChecks() neighbor_checks;

    action ospf_interface(bit<16> ifindex, bit<32> area) {
        meta.ifindex = ifindex;
        meta.area = area;
    }
    action not_ospf(Reason why) {
        refuse(meta, why);
    }
    action area_auth(AuthType auth) {
        meta.area_auth = auth;
    }
    action pass_through() {
    }

    table interfaces {
        key = { istd.input_port : exact; }
        actions = { ospf_interface; not_ospf; }
        default_action = not_ospf(Reason.NOT_OSPF_PORT);
        size = 64;
    }

    table areas {
        key = {
            meta.area        : exact;
            hdr.ospf.areaId  : exact;
        }
        actions = { area_auth; not_ospf; }
        default_action = not_ospf(Reason.AREA_MISMATCH);
        size = 64;
    }

    // Traffic that is not OSPF is none of this guard's business.
    table other_traffic {
        key = { hdr.ipv4.isValid() : exact; }
        actions = { pass_through; }
        default_action = pass_through();
        size = 2;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            verdicts.count(Reason.PARSE_ERROR);
            exit;
        }
        if (!hdr.ospf.isValid()) {
            other_traffic.apply();
            send_to_port(HOST_PORT);
            exit;
        }
        types.count((bit<8>) hdr.ospf.type);
        switch (interfaces.apply().action_run) {
            ospf_interface: {
                switch (areas.apply().action_run) {
                    area_auth: {
                        neighbor_checks.apply(hdr, meta);
                    }
                    not_ospf: { }
                }
            }
            not_ospf: { }
        }
        verdicts.count(meta.reason);
        if (meta.reason == Reason.ACCEPTED) {
            send_to_port(HOST_PORT);
        } else {
            // A refused packet goes nowhere useful: the NIC cannot drop,
            // so it is sent back to where it came from with the TTL spent.
            hdr.ipv4.ttl = 0;
            send_to_port(istd.input_port);
        }
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ospf);
    }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
