// A Time Protocol (RFC 868) server in the NIC, for the embedded devices of
// a plant network that set their clocks that way at boot. A request is an
// empty UDP datagram to port 37; the answer is the same datagram sent back
// with four bytes added: the seconds since 1900, from the NIC's clock and
// the second at which the controller says the clock started. The IPv4 and
// UDP checksums are updated for the words the answer changes. Requests
// from subnets the controller does not serve, requests with data, and
// requests without a UDP checksum go to the host's own server.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> TIME_PORT = 37;
const bit<8>  REPLY_TTL = 64;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
// 2^64 / 10^6, rounded up: the target divides by no variable.
const bit<128> SECONDS_PER_MICRO_2_64 = 0x10c6f7a0b5ee;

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

header time_t {
    bit<32> seconds;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    time_t     time;
}

// What the answer changes, as it was, for the checksum updates; zero
// words for a packet that is not answered.
struct metadata_t {
    bit<16> old_total_len;
    bit<8>  old_ttl;
    bit<16> old_udp_len;
    bit<16> new_udp_len;
    bit<32> seconds;
}

// Whole seconds in a count of microseconds, exact for counts below 2^45
// (a year of the NIC's uptime).
bit<32> micros_to_seconds(in bit<64> micros) {
    return (bit<32>)(((bit<128>)micros * SECONDS_PER_MICRO_2_64) >> 64);
}

void swap<T>(inout T a, inout T b) {
    T t = a;
    a = b;
    b = t;
}

parser TimeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ip_check;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        ip_check.clear();
        ip_check.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.totalLen,
                       hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                       hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                       hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        verify(ip_check.get() == 0, error.ParserInvalidArgument);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition accept;
    }
}

control TimeControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) answered;
    bit<32> epoch = 0;

    action serve() { }
    action to_host() {
        send_to_port(HOST_VPORT);
    }
    table served {
        key = { hdr.ipv4.srcAddr : lpm @name("client"); }
        actions = { serve; @defaultonly to_host; }
        const default_action = to_host();
        pna_direct_counter = answered;
        size = 64;
    }

    action set_epoch(bit<32> seconds_at_start) {
        epoch = seconds_at_start;
    }
    table clock {
        key = { }
        actions = { set_epoch; }
        default_action = set_epoch(0);
        size = 1;
    }

    action answer() {
        meta.old_total_len = hdr.ipv4.totalLen;
        meta.old_ttl = hdr.ipv4.ttl;
        meta.old_udp_len = hdr.udp.length;
        meta.new_udp_len = hdr.udp.length + 4;
        hdr.time.setValid();
        hdr.time.seconds = meta.seconds;
        hdr.ipv4.totalLen = hdr.ipv4.totalLen + 4;
        hdr.ipv4.ttl = REPLY_TTL;
        hdr.udp.length = meta.new_udp_len;
        swap(hdr.ipv4.srcAddr, hdr.ipv4.dstAddr);
        swap(hdr.udp.srcPort, hdr.udp.dstPort);
        swap(hdr.ethernet.srcAddr, hdr.ethernet.dstAddr);
        send_to_port(istd.input_port);
    }

    apply {
        // Unchanged words: the updates below add and take away the same.
        meta.old_total_len = hdr.ipv4.totalLen;
        meta.old_ttl = hdr.ipv4.ttl;
        meta.old_udp_len = hdr.udp.length;
        meta.new_udp_len = hdr.udp.length;
        meta.seconds = 0;
        if (istd.parser_error != error.NoError) {
            to_host();
            return;
        }
        if (!hdr.udp.isValid() || hdr.udp.dstPort != TIME_PORT) {
            send_to_port(istd.input_port == HOST_VPORT ? (PortId_t)32w0 : HOST_VPORT);
            return;
        }
        if (hdr.udp.length != 8 || hdr.udp.checksum == 0) {
            to_host();
            return;
        }
        switch (served.apply().action_run) {
            serve: {
                clock.apply();
                meta.seconds = epoch + micros_to_seconds((bit<64>)istd.timestamp);
                answer();
            }
            default: { }
        }
    }
}

control TimeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;
    InternetChecksum() udp_sum;
    apply {
        ip_sum.set_state(~hdr.ipv4.hdrChecksum);
        ip_sum.subtract({ meta.old_total_len, meta.old_ttl, hdr.ipv4.protocol });
        ip_sum.add({ hdr.ipv4.totalLen, hdr.ipv4.ttl, hdr.ipv4.protocol });
        hdr.ipv4.hdrChecksum = ip_sum.get();

        // The UDP length counts twice: in the pseudo-header and the header.
        udp_sum.set_state(~hdr.udp.checksum);
        udp_sum.subtract({ meta.old_udp_len, meta.old_udp_len });
        udp_sum.add({ meta.new_udp_len, meta.new_udp_len, meta.seconds });
        hdr.udp.checksum = udp_sum.get();

        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.time);
    }
}

PNA_NIC(TimeParser(), TimeControl(), TimeDeparser()) main;
