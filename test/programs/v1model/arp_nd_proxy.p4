// An ARP and IPv6 neighbour-discovery proxy on v1model, for a hosting
// fabric where the switch knows every tenant address. An ARP request for
// a known IPv4 address, or a neighbour solicitation for a known IPv6
// address, is answered by the switch itself: the request is turned into the
// reply in place and sent back out of its port. The address resolution
// message sits in a header union (ARP or the ICMPv6 message), and one
// answering control handles both through a function per family. A
// solicitation's reply carries the target link-layer address option; the
// ICMPv6 checksum covers a pseudo-header and is recomputed over the
// whole advertisement. Requests for unknown addresses are flooded on the VLAN, and the
// answers are counted per port.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETHERTYPE_ARP = 0x0806;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_ICMPV6 = 58;
const bit<8>  ND_SOLICIT = 135;
const bit<8>  ND_ADVERT = 136;
const bit<16> ARP_REQUEST = 1;
const bit<16> ARP_REPLY = 2;

typedef bit<48> mac_t;
typedef bit<9>  port_t;

header ethernet_h {
    mac_t   dst;
    mac_t   src;
    bit<16> etherType;
}

header vlan_h {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> etherType;
}

header ipv6_h {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> src;
    bit<128> dst;
}

header arp_h {
    bit<16> htype;
    bit<16> ptype;
    bit<8>  hlen;
    bit<8>  plen;
    bit<16> oper;
    mac_t   sha;
    bit<32> spa;
    mac_t   tha;
    bit<32> tpa;
}

// Neighbour solicitation or advertisement, with one link-layer option.
header nd_h {
    bit<8>   icmpType;
    bit<8>   code;
    bit<16>  checksum;
    bit<1>   router;
    bit<1>   solicited;
    bit<1>   override;
    bit<29>  reserved;
    bit<128> target;
}

header nd_option_h {
    bit<8> optType;
    bit<8> optLen;
    mac_t  addr;
}

header_union resolution_u {
    arp_h arp;
    nd_h  nd;
}

struct headers {
    ethernet_h   ethernet;
    vlan_h       vlan;
    ipv6_h       ipv6;
    resolution_u msg;
    nd_option_h  option;
}

struct metadata {
    bit<12> vid;
    bool    answered;
    mac_t   answer;
}

parser ProxyParser(packet_in pkt, out headers hdr, inout metadata meta,
                   inout standard_metadata_t standard_metadata) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_ARP: parse_arp;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.vid = hdr.vlan.vid;
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_ARP: parse_arp;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_arp {
        pkt.extract(hdr.msg.arp);
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.nextHdr, pkt.lookahead<bit<8>>()) {
            (PROTO_ICMPV6, ND_SOLICIT): parse_nd;
            default: accept;
        }
    }
    state parse_nd {
        pkt.extract(hdr.msg.nd);
        transition select(hdr.ipv6.payloadLen) {
            32: parse_option;
            default: accept;
        }
    }
    state parse_option {
        pkt.extract(hdr.option);
        transition accept;
    }
}

control ProxyVerify(inout headers hdr, inout metadata meta) {
    apply { }
}

// ARP: the request becomes the reply from the owner of the address.
void answer_arp(inout headers hdr, in mac_t owner) {
    bit<32> asked = hdr.msg.arp.tpa;
    hdr.msg.arp.oper = ARP_REPLY;
    hdr.msg.arp.tha = hdr.msg.arp.sha;
    hdr.msg.arp.tpa = hdr.msg.arp.spa;
    hdr.msg.arp.sha = owner;
    hdr.msg.arp.spa = asked;
}

// ND: the solicitation becomes a solicited advertisement from the target,
// to the soliciting address, with the target's link-layer address.
void answer_nd(inout headers hdr, in mac_t owner) {
    hdr.ipv6.dst = hdr.ipv6.src;
    hdr.ipv6.src = hdr.msg.nd.target;
    hdr.ipv6.hopLimit = 255;
    hdr.ipv6.payloadLen = 32;
    hdr.msg.nd.icmpType = ND_ADVERT;
    hdr.msg.nd.router = 0;
    hdr.msg.nd.solicited = 1;
    hdr.msg.nd.override = 1;
    hdr.option.setValid();
    hdr.option.optType = 2;
    hdr.option.optLen = 1;
    hdr.option.addr = owner;
}

control Answer(inout headers hdr, inout metadata meta,
               inout standard_metadata_t standard_metadata) {
    direct_counter(CounterType.packets) v4Answers;
    direct_counter(CounterType.packets) v6Answers;

    action owner_v4(mac_t mac) {
        v4Answers.count();
        meta.answered = true;
        meta.answer = mac;
    }
    action unknown_v4() {
        v4Answers.count();
    }
    table v4_neighbours {
        key = {
            meta.vid          : exact;
            hdr.msg.arp.tpa   : exact;
        }
        actions = { owner_v4; unknown_v4; }
        default_action = unknown_v4();
        counters = v4Answers;
        size = 16384;
    }

    action owner_v6(mac_t mac) {
        v6Answers.count();
        meta.answered = true;
        meta.answer = mac;
    }
    action unknown_v6() {
        v6Answers.count();
    }
    table v6_neighbours {
        key = {
            meta.vid            : exact;
            hdr.msg.nd.target   : exact;
        }
        actions = { owner_v6; unknown_v6; }
        default_action = unknown_v6();
        counters = v6Answers;
        size = 16384;
    }

    apply {
        meta.answered = false;
        if (hdr.msg.arp.isValid() && hdr.msg.arp.oper == ARP_REQUEST) {
            v4_neighbours.apply();
            if (meta.answered) {
                answer_arp(hdr, meta.answer);
            }
        } else if (hdr.msg.nd.isValid() && hdr.ipv6.hopLimit == 255) {
            v6_neighbours.apply();
            if (meta.answered) {
                answer_nd(hdr, meta.answer);
            }
        }
        if (meta.answered) {
            hdr.ethernet.dst = hdr.ethernet.src;
            hdr.ethernet.src = meta.answer;
            standard_metadata.egress_spec = standard_metadata.ingress_port;
        }
    }
}

control ProxyIngress(inout headers hdr, inout metadata meta,
                     inout standard_metadata_t standard_metadata) {
    Answer() answer;
    counter<port_t>(512, CounterType.packets) answersPerPort;

    action flood(bit<16> group) {
        standard_metadata.mcast_grp = group;
    }
    action forward(port_t port) {
        standard_metadata.egress_spec = port;
    }
    table bridge {
        key = {
            meta.vid         : exact;
            hdr.ethernet.dst : exact;
        }
        actions = { forward; flood; }
        default_action = flood(1);
        size = 65536;
    }
    table vlan_flood {
        key = { meta.vid : exact; }
        actions = { flood; NoAction; }
        default_action = NoAction();
        size = 4096;
    }

    apply {
        answer.apply(hdr, meta, standard_metadata);
        if (meta.answered) {
            answersPerPort.count(standard_metadata.ingress_port);
            return;
        }
        if (hdr.msg.isValid()) {
            vlan_flood.apply();
        } else {
            bridge.apply();
        }
    }
}

control ProxyEgress(inout headers hdr, inout metadata meta,
                    inout standard_metadata_t standard_metadata) {
    apply {
        // No copy of a flood goes back out of the port it came in on.
        if (standard_metadata.mcast_grp != 0
            && standard_metadata.egress_port == standard_metadata.ingress_port) {
            mark_to_drop(standard_metadata);
        }
    }
}

control ProxyChecksum(inout headers hdr, inout metadata meta) {
    apply {
        update_checksum(hdr.msg.nd.isValid() && hdr.option.isValid(),
            { hdr.ipv6.src, hdr.ipv6.dst, 16w0, hdr.ipv6.payloadLen, 24w0, PROTO_ICMPV6,
              hdr.msg.nd.icmpType, hdr.msg.nd.code, 16w0,
              hdr.msg.nd.router, hdr.msg.nd.solicited, hdr.msg.nd.override,
              hdr.msg.nd.reserved, hdr.msg.nd.target,
              hdr.option.optType, hdr.option.optLen, hdr.option.addr },
            hdr.msg.nd.checksum, HashAlgorithm.csum16);
    }
}

control ProxyDeparser(packet_out pkt, in headers hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.msg);
        pkt.emit(hdr.option);
    }
}

V1Switch(ProxyParser(), ProxyVerify(), ProxyIngress(), ProxyEgress(),
         ProxyChecksum(), ProxyDeparser()) main;
