// An ICMP timestamp responder in the NIC: a timestamp request (type 13) sent
// to one of the host's own IPv4 addresses is answered on the spot. The NIC
// turns the request into a reply (type 14), stamps the receive and transmit
// times with its clock (microseconds over 1024, close to milliseconds),
// swaps the Ethernet and IPv4 addresses, sets a fresh TTL and sends it back
// out of the port it came in on. The IPv4 checksum of the request is checked
// in the parser; a request with a bad checksum, a fragment or an IPv4 option
// goes to the host instead. Both checksums are computed afresh in the
// deparser. Requests from sources the policy table names (any x.x.x.255) are
// not answered.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_ICMP = 1;
const bit<8>  REPLY_TTL = 64;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;

enum bit<8> IcmpType_t {
    ECHO_REPLY      = 0,
    ECHO_REQUEST    = 8,
    TIMESTAMP       = 13,
    TIMESTAMP_REPLY = 14
}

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

header icmp_ts_t {
    IcmpType_t type;
    bit<8>  code;
    bit<16> checksum;
    bit<16> identifier;
    bit<16> sequence;
    bit<32> originate;
    bit<32> receive;
    bit<32> transmit;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    icmp_ts_t  icmp;
}

struct metadata_t {
    bool ip_ok;
}

parser TsParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ip_sum;
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        ip_sum.clear();
        ip_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                     hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                     hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                     hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        meta.ip_ok = ip_sum.get() == 0;
        transition select(hdr.ipv4.ihl, hdr.ipv4.flags & 3w1, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, 0, PROTO_ICMP): parse_icmp;
            default: accept;
        }
    }
    state parse_icmp {
        transition select(pkt.lookahead<bit<8>>()) {
            IcmpType_t.TIMESTAMP: parse_timestamp;
            default: accept;
        }
    }
    state parse_timestamp {
        pkt.extract(hdr.icmp);
        transition accept;
    }
}

control TsControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS) outcome;

    action answer() {
        bit<48> mac = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = mac;
        bit<32> ip = hdr.ipv4.srcAddr;
        hdr.ipv4.srcAddr = hdr.ipv4.dstAddr;
        hdr.ipv4.dstAddr = ip;
        hdr.ipv4.ttl = REPLY_TTL;
        hdr.ipv4.identification = hdr.icmp.sequence;
        bit<32> now = (bit<32>)(((bit<64>)istd.timestamp) >> 10);
        hdr.icmp.type = IcmpType_t.TIMESTAMP_REPLY;
        hdr.icmp.receive = now;
        hdr.icmp.transmit = now;
        send_to_port(istd.input_port);
    }
    action to_host() { send_to_port(HOST_VPORT); }

    table local_addrs {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { answer; to_host; }
        default_action = to_host();
        const entries = {
            32w0x0a000001 &&& 32w0xffffffff : answer();
            32w0xc0a80000 &&& 32w0xffff0000 : answer();
        }
        size = 64;
    }

    action silent() { send_to_port(HOST_VPORT); }
    action allowed() { }
    table source_policy {
        key = { hdr.ipv4.srcAddr : ternary @name("src"); }
        actions = { silent; allowed; }
        default_action = allowed();
        const entries = {
            32w0x000000ff &&& 32w0x000000ff : silent();
        }
        size = 128;
    }

    apply {
        if (!hdr.icmp.isValid() || !meta.ip_ok || hdr.icmp.code != 0) {
            outcome.count(0);
            send_to_port(HOST_VPORT);
            return;
        }
        switch (source_policy.apply().action_run) {
            silent: {
                outcome.count(1);
                return;
            }
            default: { }
        }
        if (local_addrs.apply().hit) {
            outcome.count(2);
        } else {
            outcome.count(3);
        }
    }
}

control TsDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;
    InternetChecksum() icmp_sum;
    apply {
        hdr.ipv4.hdrChecksum = 0;
        ip_sum.clear();
        ip_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                     hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                     hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                     hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ip_sum.get();
        hdr.icmp.checksum = 0;
        icmp_sum.clear();
        icmp_sum.add({ hdr.icmp.type, hdr.icmp.code, hdr.icmp.checksum,
                       hdr.icmp.identifier, hdr.icmp.sequence, hdr.icmp.originate,
                       hdr.icmp.receive, hdr.icmp.transmit });
        hdr.icmp.checksum = icmp_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.icmp);
    }
}

PNA_NIC(TsParser(), TsControl(), TsDeparser()) main;
