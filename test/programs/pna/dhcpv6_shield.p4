// A DHCPv6 shield for the vports of a virtualised host, on the PNA NIC:
// a guest must not answer other guests' DHCPv6 requests. Messages that only
// a server or a relay sends (ADVERTISE, REPLY, RECONFIGURE, RELAY-REPL) are
// dropped when they come from a port the controller has not marked as a
// server's. To find the UDP header, the parser walks the IPv6 extension
// headers (hop-by-hop, routing, destination options, fragment), keeping
// their bytes in a stack of 64-bit words so that the packet leaves whole.
// An untrusted port's packet whose upper layer cannot be found (a chain of
// more than four headers, or longer than the stack) is dropped, as a shield
// must; a non-first fragment passes, having no UDP header to show. The
// drops of each port are counted in a register; packets are bridged by
// destination MAC address, or go to the uplink.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  NH_HOP_BY_HOP = 0;
const bit<8>  NH_UDP = 17;
const bit<8>  NH_ROUTING = 43;
const bit<8>  NH_FRAGMENT = 44;
const bit<8>  NH_DEST_OPTIONS = 60;
const bit<16> PORT_DHCP6_CLIENT = 546;
const bit<16> PORT_DHCP6_SERVER = 547;

const bit<8> DHCP6_ADVERTISE = 2;
const bit<8> DHCP6_REPLY = 7;
const bit<8> DHCP6_RECONFIGURE = 10;
const bit<8> DHCP6_RELAY_REPL = 13;

const PortId_t UPLINK_PORT = (PortId_t) 32w0;
#define MAX_EXT_HEADERS 4

error {
    TooManyExtensionHeaders
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

// Eight bytes of an extension header; each header is one or more of them.
header ext_word_t {
    bit<64> bytes;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header dhcp6_t {
    bit<8>  msgType;
    bit<24> transactionId;
}

struct headers_t {
    ethernet_t     ethernet;
    ipv6_t         ipv6;
    ext_word_t[16] ext;
    udp_t          udp;
    dhcp6_t        dhcp6;
}

struct metadata_t {
    bit<8> nextHdr;
    bit<9> words;
    bit<3> extHeaders;
    bool   laterFragment;
}

parser ShieldParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.extHeaders = 0;
        meta.laterFragment = false;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.nextHdr = hdr.ipv6.nextHdr;
        transition next_header;
    }
    state next_header {
        transition select(meta.nextHdr) {
            NH_HOP_BY_HOP: generic_ext;
            NH_ROUTING: generic_ext;
            NH_DEST_OPTIONS: generic_ext;
            NH_FRAGMENT: fragment_ext;
            NH_UDP: parse_udp;
            default: accept;
        }
    }
    state generic_ext {
        bit<16> head = pkt.lookahead<bit<16>>();
        meta.nextHdr = head[15:8];
        meta.words = (bit<9>) head[7:0] + 1;
        meta.extHeaders = meta.extHeaders + 1;
        verify(meta.extHeaders <= MAX_EXT_HEADERS, error.TooManyExtensionHeaders);
        transition ext_word;
    }
    state fragment_ext {
        bit<32> head = pkt.lookahead<bit<32>>();
        meta.nextHdr = head[31:24];
        meta.words = 1;
        meta.extHeaders = meta.extHeaders + 1;
        verify(meta.extHeaders <= MAX_EXT_HEADERS, error.TooManyExtensionHeaders);
        transition select(head[15:3]) {
            0: ext_word;
            default: later_fragment;
        }
    }
    state later_fragment {
        pkt.extract(hdr.ext.next);
        meta.laterFragment = true;
        transition accept;
    }
    state ext_word {
        pkt.extract(hdr.ext.next);
        meta.words = meta.words - 1;
        transition select(meta.words) {
            0: next_header;
            default: ext_word;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.srcPort, hdr.udp.dstPort) {
            (PORT_DHCP6_SERVER, PORT_DHCP6_CLIENT): parse_dhcp6;
            (PORT_DHCP6_SERVER, PORT_DHCP6_SERVER): parse_dhcp6;
            default: accept;
        }
    }
    state parse_dhcp6 {
        pkt.extract(hdr.dhcp6);
        transition accept;
    }
}

control Shield(inout headers_t hdr, inout metadata_t meta,
               in pna_main_input_metadata_t istd,
               inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<6>>(64) port_drops;
    Counter<bit<64>, bit<8>>(16, PNA_CounterType_t.PACKETS) refused_types;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) bridged;

    bool trusted = false;
    action server_port() { trusted = true; }
    table port_trust {
        key = { istd.input_port : exact @name("port"); }
        actions = { server_port; NoAction; }
        default_action = NoAction();
        size = 64;
    }

    action to_port(PortId_t port) {
        bridged.count();
        send_to_port(port);
    }
    action to_uplink() {
        bridged.count();
        send_to_port(UPLINK_PORT);
    }
    table bridge {
        key = { hdr.ethernet.dstAddr : exact @name("dst_mac"); }
        actions = { to_port; to_uplink; }
        default_action = to_uplink();
        pna_direct_counter = bridged;
        size = 4096;
    }

    apply {
        port_trust.apply();
        bool refuse = false;
        if (!trusted) {
            if (hdr.ipv6.isValid() && istd.parser_error != error.NoError) {
                refuse = true;
            } else if (hdr.dhcp6.isValid()) {
                bit<8> t = hdr.dhcp6.msgType;
                if (t == DHCP6_ADVERTISE || t == DHCP6_REPLY
                    || t == DHCP6_RECONFIGURE || t == DHCP6_RELAY_REPL) {
                    refused_types.count(t);
                    refuse = true;
                }
            }
        }
        if (refuse) {
            bit<6> p = (bit<6>) (PortIdUint_t) istd.input_port;
            port_drops.write(p, port_drops.read(p) + 1);
            drop_packet();
            return;
        }
        bridge.apply();
    }
}

control ShieldDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.ext);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.dhcp6);
    }
}

PNA_NIC(ShieldParser(), Shield(), ShieldDeparser()) main;
