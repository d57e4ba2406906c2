// MAP-T customer edge: translates the subscriber's IPv4 traffic to IPv6
// towards the border relay and back, with its shared port set.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const PortId_t UPLINK    = (PortId_t) 32w0;
const PortId_t HOST_PORT = (PortId_t) 32w0x100;
const PortId_t CPU_PORT  = (PortId_t) 32w0xfffffffd;
const PortId_t SINK_PORT = (PortId_t) 32w0xfffffff0;

typedef bit<48>  mac_t;
typedef bit<32>  ip4_t;
typedef bit<128> ip6_t;

header ethernet_t {
    mac_t   dst;
    mac_t   src;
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
    ip4_t   src;
    ip4_t   dst;
}

header ipv6_t {
    bit<4>  version;
    bit<8>  trafficClass;
    bit<20> flowLabel;
    bit<16> payloadLen;
    bit<8>  nextHdr;
    bit<8>  hopLimit;
    ip6_t   src;
    ip6_t   dst;
}

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

header tcp_rest_t {
    bit<32> seqNo;
    bit<32> ackNo;
    bit<16> flagsEtc;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

header udp_rest_t {
    bit<16> length;
    bit<16> checksum;
}

header_union l3_t {
    ipv4_t v4;
    ipv6_t v6;
}

header_union l4_t {
    tcp_rest_t tcp;
    udp_rest_t udp;
}

struct headers_t {
    ethernet_t ethernet;
    l3_t       l3;
    ports_t    ports;
    l4_t       l4;
}

// The pseudo-header addresses before and after translation, widened to
// 128 bits (zero words do not change a one's-complement sum).
struct metadata_t {
    ip6_t   oldSrc;
    ip6_t   oldDst;
    ip6_t   newSrc;
    ip6_t   newDst;
    bit<8>  proto;
}

parser MapParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_v4;
            ETHERTYPE_IPV6: parse_v6;
            default: accept;
        }
    }
    state parse_v4 {
        pkt.extract(hdr.l3.v4);
        meta.proto = hdr.l3.v4.protocol;
        transition select(hdr.l3.v4.ihl, hdr.l3.v4.fragOffset) {
            (5, 0): parse_ports;
            default: accept;
        }
    }
    state parse_v6 {
        pkt.extract(hdr.l3.v6);
        meta.proto = hdr.l3.v6.nextHdr;
        transition parse_ports;
    }
    state parse_ports {
        transition select(meta.proto) {
            PROTO_TCP: parse_tcp;
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.ports);
        pkt.extract(hdr.l4.tcp);
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.ports);
        pkt.extract(hdr.l4.udp);
        transition accept;
    }
}

control MapControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    ip6_t  dmr = 0;          // the border relay's /96
    ip6_t  mapAddr = 0;      // our MAP IPv6 address
    ip4_t  ourV4 = 0;
    bool   translate = false;

    action to_relay(ip6_t dmr_prefix, ip6_t map_address) {
        dmr = dmr_prefix;
        mapAddr = map_address;
        translate = true;
    }
    action local_v4() {
        translate = false;
    }
    // Where an IPv4 destination is reached: the private and link ranges
    // stay on the LAN, the rest goes through the relay.
    table v4_routes {
        key = { hdr.l3.v4.dst : lpm @name("dst"); }
        actions = { to_relay; local_v4; }
        const entries = {
            0x0a000000 &&& 0xff000000 : local_v4();
            0xac100000 &&& 0xfff00000 : local_v4();
            0xc0a80000 &&& 0xffff0000 : local_v4();
            0xa9fe0000 &&& 0xffff0000 : local_v4();
        }
        default_action = local_v4();
        size = 64;
    }

    // The ports below 1024 belong to no subscriber's port set.
    action out_of_set() {
        translate = false;
        send_to_port(CPU_PORT);
    }
    table port_set {
        key = {
            meta.proto          : exact @name("proto");
            hdr.ports.srcPort   : range @name("port");
        }
        actions = { out_of_set; NoAction; }
        const entries = {
            (PROTO_TCP, 0 .. 1023) : out_of_set();
            (PROTO_UDP, 0 .. 1023) : out_of_set();
        }
        const default_action = NoAction();
    }

    action our_mapping(ip4_t v4, bit<8> psid) {
        ourV4 = v4;
        translate = hdr.ports.dstPort[9:2] == psid;
    }
    table inbound {
        key = {
            hdr.l3.v6.dst        : exact @name("map_address");
            hdr.l3.v6.src[127:32] : exact @name("dmr");
        }
        actions = { our_mapping; NoAction; }
        const default_action = NoAction();
        size = 16;
    }

    apply {
        if (hdr.l3.v4.isValid() && istd.input_port == HOST_PORT) {
            // Untranslatable here: no ports, or a UDP datagram without
            // checksum (IPv6 needs one, computed over the whole payload).
            if (!hdr.ports.isValid() || hdr.l4.udp.isValid() && hdr.l4.udp.checksum == 0) {
                send_to_port(CPU_PORT);
                return;
            }
            v4_routes.apply();
            port_set.apply();
            if (!translate) {
                return;
            }
            ipv4_t old = hdr.l3.v4;
            meta.oldSrc = (ip6_t) old.src;
            meta.oldDst = (ip6_t) old.dst;
            meta.newSrc = mapAddr;
            meta.newDst = dmr[127:32] ++ old.dst;
            hdr.l3.v6.setValid();
            hdr.l3.v6.version = 6;
            hdr.l3.v6.trafficClass = old.tos;
            hdr.l3.v6.flowLabel = 0;
            hdr.l3.v6.payloadLen = old.totalLen - 20;
            hdr.l3.v6.nextHdr = old.protocol;
            hdr.l3.v6.hopLimit = old.ttl - 1;
            hdr.l3.v6.src = meta.newSrc;
            hdr.l3.v6.dst = meta.newDst;
            hdr.ethernet.etherType = ETHERTYPE_IPV6;
            send_to_port(UPLINK);
        } else if (hdr.l3.v6.isValid() && istd.input_port == UPLINK) {
            if (!hdr.ports.isValid() || hdr.l3.v6.hopLimit <= 1) {
                hdr.l3.v6.setInvalid();
            } else {
                inbound.apply();
                if (translate) {
                    ipv6_t old6 = hdr.l3.v6;
                    meta.oldSrc = old6.src;
                    meta.oldDst = old6.dst;
                    meta.newSrc = (ip6_t) old6.src[31:0];
                    meta.newDst = (ip6_t) ourV4;
                    hdr.l3.v4.setValid();
                    hdr.l3.v4 = { 4, 5, old6.trafficClass, old6.payloadLen + 20,
                                  0, 0b010, 0, old6.hopLimit - 1, old6.nextHdr, 0,
                                  old6.src[31:0], ourV4 };
                    hdr.ethernet.etherType = ETHERTYPE_IPV4;
                } else {
                    hdr.l3.v6.setInvalid();
                }
            }
            // What is left of an IPv6 packet that is not ours goes nowhere.
            if (hdr.l3.isValid()) {
                send_to_port(HOST_PORT);
            } else {
                send_to_port(SINK_PORT);
            }
        }
        if (!translate) {
            meta.newSrc = meta.oldSrc;
            meta.newDst = meta.oldDst;
        }
    }
}

control MapDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_ck;
    InternetChecksum() tcp_ck;
    InternetChecksum() udp_ck;
    apply {
        ip_ck.clear();
        ip_ck.add({ hdr.l3.v4.version, hdr.l3.v4.ihl, hdr.l3.v4.tos,
                    hdr.l3.v4.totalLen, hdr.l3.v4.identification,
                    hdr.l3.v4.flags, hdr.l3.v4.fragOffset, hdr.l3.v4.ttl,
                    hdr.l3.v4.protocol, hdr.l3.v4.src, hdr.l3.v4.dst });
        hdr.l3.v4.hdrChecksum = ip_ck.get();
        // Incremental update of the transport checksum: out with the old
        // pseudo-header addresses, in with the new ones.
        tcp_ck.clear();
        tcp_ck.subtract({ hdr.l4.tcp.checksum });
        tcp_ck.subtract({ meta.oldSrc, meta.oldDst });
        tcp_ck.add({ meta.newSrc, meta.newDst });
        hdr.l4.tcp.checksum = tcp_ck.get();
        udp_ck.clear();
        udp_ck.subtract({ hdr.l4.udp.checksum });
        udp_ck.subtract({ meta.oldSrc, meta.oldDst });
        udp_ck.add({ meta.newSrc, meta.newDst });
        hdr.l4.udp.checksum = udp_ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.l3);
        pkt.emit(hdr.ports);
        pkt.emit(hdr.l4);
    }
}

PNA_NIC(MapParser(), MapControl(), MapDeparser()) main;
