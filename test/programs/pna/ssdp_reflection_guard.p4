// Guard of a home gateway's WAN port against SSDP reflection. SSDP (UDP
// 1900) belongs on the LAN: an M-SEARCH that arrives from the WAN is what
// reflection attacks send, and answers the LAN's devices give to
// addresses off the LAN are what they amplify. The parser peeks at the
// first eight bytes of the payload for the method, and a value set names
// the WAN addresses the operator trusts (a management station). Ports are
// classified as LAN or WAN by a table. M-SEARCHes from the WAN are held
// back unless trusted; responses from the LAN to the WAN are counted per
// LAN device in registers indexed by a CRC32 of its address, and past a
// budget held back too. LAN NOTIFYs are sampled (one in sixteen, by the
// Random extern) to the monitoring port, so the controller learns which
// devices announce themselves.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> SSDP_PORT = 1900;

const bit<64> WORD_MSEARCH = 0x4d2d534541524348;  // "M-SEARCH"
const bit<64> WORD_NOTIFY  = 0x4e4f54494659202a;  // "NOTIFY *"
const bit<64> WORD_HTTP11  = 0x485454502f312e31;  // "HTTP/1.1"

const bit<32> RESPONSE_BUDGET = 3;

const PortId_t HOLD_PORT = (PortId_t) 32w13;
const PortId_t MONITOR_PORT = (PortId_t) 32w12;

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

enum bit<2> SsdpKind { NONE = 0, SEARCH = 1, NOTIFY = 2, RESPONSE = 3 }

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
}

struct metadata_t {
    SsdpKind kind;
    bool     trusted;
    bool     fromWan;
    bool     toWan;
}

parser SsdpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    value_set<bit<32>>(4) trusted_stations;

    state start {
        meta.kind = SsdpKind.NONE;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.srcAddr) {
            trusted_stations: mark_trusted;
            default: check_udp;
        }
    }
    state mark_trusted {
        meta.trusted = true;
        transition check_udp;
    }
    state check_udp {
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.srcPort, hdr.udp.dstPort) {
            (_, SSDP_PORT): parse_method;
            (SSDP_PORT, _): parse_method;
            default: accept;
        }
    }
    state parse_method {
        transition select(pkt.lookahead<bit<64>>()) {
            WORD_MSEARCH: is_search;
            WORD_NOTIFY: is_notify;
            WORD_HTTP11: is_response;
            default: accept;
        }
    }
    state is_search {
        meta.kind = SsdpKind.SEARCH;
        transition accept;
    }
    state is_notify {
        meta.kind = SsdpKind.NOTIFY;
        transition accept;
    }
    state is_response {
        meta.kind = SsdpKind.RESPONSE;
        transition accept;
    }
}

control SsdpControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) deviceHash;
    Register<bit<32>, bit<16>>(512) responses;
    Random<bit<4>>(0, 15) sampler;

    action wan_port() {
        meta.fromWan = true;
    }
    action lan_port() {
        meta.fromWan = false;
    }
    table port_side {
        key = { istd.input_port : exact; }
        actions = { wan_port; lan_port; }
        const default_action = lan_port;
        size = 64;
    }

    // The target's action data is bits only.
    action forward(PortId_t port, bit<1> wan) {
        send_to_port(port);
        meta.toWan = wan == 1;
    }
    action hold() {
        send_to_port(HOLD_PORT);
        meta.toWan = false;
    }
    table routes {
        key = { hdr.ipv4.dstAddr : lpm; }
        actions = { forward; hold; }
        default_action = hold;
        size = 1024;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            send_to_port(HOLD_PORT);
            return;
        }
        port_side.apply();
        routes.apply();
        if (meta.kind == SsdpKind.SEARCH) {
            if (meta.fromWan && !meta.trusted) {
                send_to_port(HOLD_PORT);
            }
        } else if (meta.kind == SsdpKind.RESPONSE) {
            if (!meta.fromWan && meta.toWan) {
                bit<16> idx = deviceHash.get_hash(16w0, { hdr.ipv4.srcAddr }, 16w512);
                bit<32> n = responses.read(idx) + 1;
                responses.write(idx, n);
                if (n > RESPONSE_BUDGET) {
                    send_to_port(HOLD_PORT);
                }
            }
        } else if (meta.kind == SsdpKind.NOTIFY) {
            if (meta.fromWan) {
                send_to_port(HOLD_PORT);
            } else if (sampler.read() == 0) {
                send_to_port(MONITOR_PORT);
            }
        }
    }
}

control SsdpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(SsdpParser(), SsdpControl(), SsdpDeparser()) main;
