// A guard against local name-resolution poisoning on the NIC of a Windows
// workstation. When DNS fails, the workstation asks the link with LLMNR
// (UDP 5355, to 224.0.0.252 or ff02::1:3) and NetBIOS name service (UDP
// 137); any machine on the link may answer, and tools that answer every
// query capture the workstation's credentials. The NIC only lets through
// the answers of the responders the administrator trusts (a table of
// addresses), so a poisoned answer never reaches the host.
//
// Queries from other machines are let through but metered per network
// port (a query storm costs the host CPU), LLMNR packets that came from
// off the link (IPv4 TTL or IPv6 hop limit other than 1 and 255) are sunk,
// and so are NetBIOS "name release" and "name refresh" requests, which an
// attacker uses to take over names. A register counts each refusal, and the
// policy table counts its hits directly.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_NBNS = 137;
const bit<16> PORT_LLMNR = 5355;

const PortId_t HOST_VPORT = (PortId_t) 32w0x100;
const PortId_t SINK_VPORT = (PortId_t) 32w0x1ff;

enum bit<2> Service_t { OTHER = 0, LLMNR = 1, NBNS = 2 }
enum bit<3> Refusal_t { UNTRUSTED_ANSWER = 0, OFF_LINK = 1, NAME_TAKEOVER = 2, STORM = 3, MALFORMED = 4 }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  tos;    bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}
header ipv6_t {
    bit<4> version; bit<8> trafficClass; bit<20> flowLabel;
    bit<16> payloadLen; bit<8> nextHdr; bit<8> hopLimit;
    bit<128> srcAddr; bit<128> dstAddr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
// LLMNR and NetBIOS name service share the DNS header layout.
header name_service_t {
    bit<16> id;
    bit<1>  response; bit<4> opcode; bit<7> flags; bit<4> rcode;
    bit<16> qdCount; bit<16> anCount; bit<16> nsCount; bit<16> arCount;
}

struct headers_t {
    ethernet_t     ethernet;
    ipv4_t         ipv4;
    ipv6_t         ipv6;
    udp_t          udp;
    name_service_t ns;
}

struct metadata_t {
    bit<128>  srcAddr;
    bit<8>    hops;
    Service_t service;
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.srcAddr = (bit<128>) hdr.ipv4.srcAddr;
        meta.hops = hdr.ipv4.ttl;
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.srcAddr = hdr.ipv6.srcAddr;
        meta.hops = hdr.ipv6.hopLimit;
        transition select(hdr.ipv6.nextHdr) { PROTO_UDP: parse_udp; default: accept; }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort, hdr.udp.srcPort) {
            (PORT_LLMNR, _): llmnr;
            (_, PORT_LLMNR): llmnr;
            (PORT_NBNS, _): nbns;
            default: accept;
        }
    }
    state llmnr { meta.service = Service_t.LLMNR; transition parse_name_service; }
    state nbns { meta.service = Service_t.NBNS; transition parse_name_service; }
    state parse_name_service {
        pkt.extract(hdr.ns);
        transition accept;
    }
}

control GuardControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) policy_hits;
    Meter<bit<6>>(64, PNA_MeterType_t.PACKETS) query_rate;
    Register<bit<32>, Refusal_t>(8) refusals;

    bit<6> portIndex = 0;
    bool refused = false;
    Refusal_t why = Refusal_t.MALFORMED;

    action network_port(bit<6> index) { portIndex = index; }
    action host_side(PortId_t uplink) { send_to_port(uplink); exit; }
    action unknown_port() { send_to_port(SINK_VPORT); exit; }
    table ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { network_port; host_side; unknown_port; }
        const default_action = unknown_port();
        size = 64;
    }

    action trusted() {}
    action untrusted() { refused = true; why = Refusal_t.UNTRUSTED_ANSWER; }
    table responders {
        key = {
            hdr.ipv6.isValid() : exact @name("is_ipv6");
            meta.srcAddr       : exact @name("address");
        }
        actions = { trusted; untrusted; }
        const default_action = untrusted();
        size = 256;
    }

    action query() { policy_hits.count(); }
    action answer() { policy_hits.count(); }
    action takeover() { policy_hits.count(); refused = true; why = Refusal_t.NAME_TAKEOVER; }
    action malformed() { policy_hits.count(); refused = true; why = Refusal_t.MALFORMED; }
    table policy {
        key = {
            meta.service    : exact @name("service");
            hdr.ns.response : exact @name("response");
            hdr.ns.opcode   : ternary @name("opcode");
            hdr.ns.qdCount  : ternary @name("questions");
        }
        actions = { query; answer; takeover; malformed; }
        const default_action = malformed();
        pna_direct_counter = policy_hits;
        const entries = {
            (Service_t.LLMNR, 0, 0, 1) : query();
            (Service_t.LLMNR, 1, 0, 1) : answer();
            (Service_t.NBNS, 0, 0, 1)  : query();       // name query
            (Service_t.NBNS, 0, 5, 1)  : query();       // registration
            (Service_t.NBNS, 0, 6, 1)  : takeover();    // release
            (Service_t.NBNS, 0, 8, 1)  : takeover();    // refresh
            (Service_t.NBNS, 0, 9, 1)  : takeover();    // refresh (alternative)
            (Service_t.NBNS, 1, _, _)  : answer();
        }
        size = 16;
    }

    apply {
        ports.apply();
        if (meta.service == Service_t.OTHER || istd.parser_error != error.NoError) {
            send_to_port(HOST_VPORT);
            return;
        }
        if (meta.service == Service_t.LLMNR && meta.hops != 1 && meta.hops != 255) {
            refused = true;
            why = Refusal_t.OFF_LINK;
        } else {
            switch (policy.apply().action_run) {
                query: {
                    if (query_rate.execute(portIndex) == PNA_MeterColor_t.RED) {
                        refused = true;
                        why = Refusal_t.STORM;
                    }
                }
                answer: { responders.apply(); }
                default: {}
            }
        }
        if (refused) {
            refusals.write(why, refusals.read(why) + 1);
            send_to_port(SINK_VPORT);
        } else {
            send_to_port(HOST_VPORT);
        }
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.ns);
    }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
