// A guard for a farm of VNC servers (RFB over TCP, display ports 5900 to
// 5999) on the NIC of their host. It reads the two handshake messages a
// client sends: its ProtocolVersion ("RFB 003.00x\n", twelve bytes) and,
// later, the one byte of the security type it selects. Clients that ask
// for a protocol version older than 3.7 are dropped (3.3 has the server
// pick the security type, so no client choice can be checked), and a
// client that selects the "None" security type is dropped unless the
// display is one the controller lists as open. New connections (SYNs) are
// limited per client address: a register of 4096 slots, picked by a hash,
// holds each slot's count in the current ten-second window.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const PortId_t SERVER_VPORT = (PortId_t)32w0x100;
const PortId_t UPLINK_PORT = (PortId_t)32w0;
const bit<8>  TCP_SYN = 0x02;
const bit<8>  TCP_ACK = 0x10;
const bit<64> WINDOW_US = 10000000;
const bit<16> SYNS_PER_WINDOW = 20;
const bit<32> SLOTS = 4096;

// "RFB 003." as it stands at the start of the message.
const bit<64> RFB_MAGIC = 0x524642203030332e;

enum bit<8> SecurityType_t {
    INVALID  = 0,
    NONE     = 1,
    VNC_AUTH = 2,
    TLS      = 18,
    VENCRYPT = 19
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

header tcp_options_t {
    varbit<320> options;
}

// "RFB 003.00x\n": the magic, then the minor version's last two digits
// as ASCII and the newline.
header rfb_version_t {
    bit<64> magic;
    bit<8>  minorTens;
    bit<8>  minorOnes;
    bit<8>  minorLast;
    bit<8>  newline;
}

header rfb_security_t {
    SecurityType_t securityType;
}

struct headers_t {
    ethernet_t     ethernet;
    ipv4_t         ipv4;
    tcp_t          tcp;
    tcp_options_t  tcp_options;
    rfb_version_t  version;
    rfb_security_t security;
}

struct metadata_t {
    bit<16> payload_len;
    bool    to_server;
}

parser RfbParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        verify(hdr.ipv4.ihl == 5, error.HeaderTooShort);
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        verify(hdr.tcp.dataOffset >= 5, error.HeaderTooShort);
        pkt.extract(hdr.tcp_options, ((bit<32>)hdr.tcp.dataOffset - 5) * 32);
        meta.payload_len = hdr.ipv4.totalLen - 20 - ((bit<16>)hdr.tcp.dataOffset << 2);
        transition select(hdr.tcp.dstPort) {
            5900 .. 5999: to_server;
            default: accept;
        }
    }
    state to_server {
        meta.to_server = true;
        transition select(meta.payload_len) {
            1: parse_security;
            12: maybe_version;
            default: accept;
        }
    }
    state maybe_version {
        transition select(pkt.lookahead<bit<64>>()) {
            RFB_MAGIC: parse_version;
            default: accept;
        }
    }
    state parse_version {
        pkt.extract(hdr.version);
        transition accept;
    }
    state parse_security {
        pkt.extract(hdr.security);
        transition accept;
    }
}

control RfbControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<16>, bit<12>>(SLOTS) syn_count;
    Register<bit<64>, bit<12>>(SLOTS) window_start;
    Hash<bit<12>>(PNA_HashAlgorithm_t.CRC32) slot_hash;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) version_hits;

    action drop() {
        drop_packet();
    }
    action allow() { }

    // Minor versions by their three ASCII digits: 3.3, and the 3.4 and 3.5
    // that some old clients announce, go; 3.7, 3.8 and the rest pass.
    table versions {
        key = {
            hdr.version.minorTens : exact @name("tens");
            hdr.version.minorOnes : exact @name("ones");
            hdr.version.minorLast : exact @name("last");
        }
        actions = { drop; allow; }
        const entries = {
            (0x30, 0x30, 0x33) : drop();
            (0x30, 0x30, 0x34) : drop();
            (0x30, 0x30, 0x35) : drop();
        }
        const default_action = allow();
        pna_direct_counter = version_hits;
        size = 8;
    }

    action open_display() { }
    table open_displays {
        key = {
            hdr.ipv4.dstAddr : exact @name("server");
            hdr.tcp.dstPort  : exact @name("display_port");
        }
        actions = { open_display; drop; }
        const default_action = drop();
        size = 256;
    }

    apply {
        if (!hdr.tcp.isValid() || !meta.to_server) {
            send_to_port(meta.to_server ? SERVER_VPORT :
                         (istd.input_port == SERVER_VPORT ? UPLINK_PORT : SERVER_VPORT));
            return;
        }
        send_to_port(SERVER_VPORT);
        if (hdr.tcp.flags & (TCP_SYN | TCP_ACK) == TCP_SYN) {
            bit<12> slot = slot_hash.get_hash({ hdr.ipv4.srcAddr });
            bit<64> start = window_start.read(slot);
            bit<16> count = syn_count.read(slot);
            bit<64> now = (bit<64>)istd.timestamp;
            if (now - start >= WINDOW_US) {
                window_start.write(slot, now);
                count = 0;
            }
            if (count >= SYNS_PER_WINDOW) {
                drop();
            } else {
                syn_count.write(slot, count + 1);
            }
        } else if (hdr.version.isValid()) {
            versions.apply();
        } else if (hdr.security.isValid() &&
                   hdr.security.securityType == SecurityType_t.NONE) {
            open_displays.apply();
        }
    }
}

control RfbDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcp_options);
        pkt.emit(hdr.version);
        pkt.emit(hdr.security);
    }
}

PNA_NIC(RfbParser(), RfbControl(), RfbDeparser()) main;
