// TCP receive-window clamping on the NIC of an access gateway, against
// bufferbloat on slow subscriber lines: a sender may have no more data in
// flight than the receiver's advertised window, so lowering the window
// the subscribers advertise keeps the queue in front of their line short.
// The subscriber's line class (a prefix table on the subscriber's
// address) gives the largest window field allowed; segments from the
// subscriber side (port 1) that advertise more get the field lowered and
// the TCP checksum updated incrementally (RFC 1624), since the payload is
// not at hand. The limit is in units of the raw field: for a flow with
// window scaling the effective limit is the field times the flow's scale,
// which the operator's values allow for. SYNs (whose window is never
// scaled) and segments with RST pass unchanged.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  TCP_SYN = 0x02;
const bit<8>  TCP_RST = 0x04;

const PortId_t UPLINK_PORT = (PortId_t)32w0;
const PortId_t SUBSCRIBER_PORT = (PortId_t)32w1;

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

header tcp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    tcp_t      tcp;
}

struct metadata_t {
    bit<16> maxWindow;
}

parser ClampParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition accept;
    }
}

// The checksum after one 16-bit word of the summed data changed from
// oldWord to newWord: HC' = ~(~HC + ~m + m').
bit<16> checksum_after(in bit<16> checksum, in bit<16> oldWord, in bit<16> newWord) {
    bit<32> sum = (bit<32>)(~checksum) + (bit<32>)(~oldWord) + (bit<32>)newWord;
    sum = (sum & 0xffff) + (sum >> 16);
    sum = (sum & 0xffff) + (sum >> 16);
    return ~sum[15:0];
}

control ClampControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<1>>(2, PNA_CounterType_t.PACKETS) clamped;

    action line_class(bit<16> maxWindow) {
        meta.maxWindow = maxWindow;
    }
    action unclamped() {
        meta.maxWindow = 0xffff;
    }
    table subscribers {
        key = { hdr.ipv4.srcAddr : lpm; }
        actions = { line_class; unclamped; }
        const default_action = unclamped();
        size = 16384;
    }

    apply {
        if (istd.input_port == SUBSCRIBER_PORT) {
            send_to_port(UPLINK_PORT);
        } else {
            send_to_port(SUBSCRIBER_PORT);
            return;
        }
        if (!hdr.tcp.isValid() || (hdr.tcp.flags & (TCP_SYN | TCP_RST)) != 0) {
            return;
        }
        subscribers.apply();
        if (hdr.tcp.window > meta.maxWindow) {
            hdr.tcp.checksum = checksum_after(hdr.tcp.checksum, hdr.tcp.window, meta.maxWindow);
            hdr.tcp.window = meta.maxWindow;
            clamped.count(1);
        } else {
            clamped.count(0);
        }
    }
}

control ClampDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(ClampParser(), ClampControl(), ClampDeparser()) main;
