// An IPsec pre-filter in front of the host's ESP stack: ESP arrives bare
// (protocol 50) or inside UDP 4500 (NAT traversal, where a zero marker
// means IKE instead). The SPI and destination name the security
// association; its anti-replay window (the highest sequence number seen
// and a 64-bit bitmap of the ones below it) lives in registers, so
// replayed and too-old packets never reach the host. Every verdict is
// counted per SA; IKE and unknown SPIs are steered by their own tables.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<8>  PROTO_ESP = 50;
const bit<16> IKE_PORT = 500;
const bit<16> NATT_PORT = 4500;
const bit<32> NON_ESP_MARKER = 0;
const bit<32> SA_SLOTS = 4096;
const PortId_t HOST_PORT = (PortId_t) 32w1;
const PortId_t IKE_DAEMON_PORT = (PortId_t) 32w2;

enum bit<8> Verdict {
    ACCEPT   = 0,
    ADVANCE  = 1,
    REPLAY   = 2,
    TOO_OLD  = 3,
    BAD_SEQ  = 4,
    NO_SA    = 5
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header esp_t {
    bit<32> spi;
    bit<32> seq;
}

header ike_marker_t {
    bit<32> marker;
}

struct headers_t {
    ethernet_t   ethernet;
    ipv4_t       ipv4;
    udp_t        udp;
    ike_marker_t ike;
    esp_t        esp;
}

struct sa_info_t {
    bit<16> index;
    bit<8>  window;
    bit<1>  esn;
    PortId_t port;
}

struct replay_state_t {
    bit<32> top;
    bit<64> bitmap;
    bit<32> diff;
}

struct meta_t {
    sa_info_t      sa;
    replay_state_t rs;
    Verdict        verdict;
    bit<1>         natt;
}

parser EspParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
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
        verify(hdr.ipv4.ihl == 5, error.ParserInvalidArgument);
        transition select(hdr.ipv4.protocol, hdr.ipv4.fragOffset) {
            (PROTO_ESP, 13w0): parse_esp;
            (PROTO_UDP, 13w0): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            NATT_PORT: parse_natt;
            IKE_PORT: accept;
            default: accept;
        }
    }
    // On 4500 a zero first word marks IKE; anything else is an SPI.
    state parse_natt {
        transition select(pkt.lookahead<bit<32>>()) {
            NON_ESP_MARKER: parse_ike;
            default: parse_natt_esp;
        }
    }
    state parse_ike {
        pkt.extract(hdr.ike);
        transition accept;
    }
    state parse_natt_esp {
        meta.natt = 1;
        transition parse_esp;
    }
    state parse_esp {
        pkt.extract(hdr.esp);
        transition accept;
    }
}

// The anti-replay window of one SA. A packet that fails the check ends
// the pipeline here, so the caller only sees packets that may pass.
control ReplayWindow(inout headers_t hdr, inout meta_t meta,
                     in bit<32> seq) {
    Register<bit<32>, bit<16>>(SA_SLOTS) highest;
    Register<bit<64>, bit<16>>(SA_SLOTS) seen;
    Counter<bit<64>, bit<32>>(SA_SLOTS * 8, PNA_CounterType_t.PACKETS_AND_BYTES) verdicts;

    action count_verdict(Verdict v) {
        meta.verdict = v;
        verdicts.count(((bit<32>) meta.sa.index << 3) | (bit<32>) (bit<8>) v);
    }
    action reject(Verdict v) {
        count_verdict(v);
        drop_packet();
    }

    apply {
        meta.rs.top = highest.read(meta.sa.index);
        meta.rs.bitmap = seen.read(meta.sa.index);
        if (seq == 0 && meta.sa.esn == 0) {
            reject(Verdict.BAD_SEQ);
            exit;
        }
        if (seq > meta.rs.top) {
            bit<32> ahead = seq - meta.rs.top;
            if (ahead < 64) {
                meta.rs.bitmap = (meta.rs.bitmap << (bit<8>) ahead) | 64w1;
            } else {
                meta.rs.bitmap = 64w1;
            }
            highest.write(meta.sa.index, seq);
            seen.write(meta.sa.index, meta.rs.bitmap);
            count_verdict(Verdict.ADVANCE);
        } else {
            meta.rs.diff = meta.rs.top - seq;
            if (meta.rs.diff >= (bit<32>) meta.sa.window) {
                reject(Verdict.TOO_OLD);
                exit;
            } else {
                bit<64> mask = 64w1 << (bit<8>) meta.rs.diff;
                if ((meta.rs.bitmap & mask) != 0) {
                    reject(Verdict.REPLAY);
                    exit;
                }
                seen.write(meta.sa.index, meta.rs.bitmap | mask);
                count_verdict(Verdict.ACCEPT);
            }
        }
    }
}

control EspControl(inout headers_t hdr, inout meta_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    ReplayWindow() replay;
    Counter<bit<64>, bit<8>>(8, PNA_CounterType_t.PACKETS) unmatched;

    action forward(PortId_t port) {
        send_to_port(port);
    }
    action bind_sa(bit<16> index, bit<8> window, bit<1> esn, PortId_t port) {
        meta.sa.index = index;
        meta.sa.window = window;
        meta.sa.esn = esn;
        meta.sa.port = port;
    }
    action no_sa() {
        meta.verdict = Verdict.NO_SA;
    }
    table sa_lookup {
        key = {
            hdr.ipv4.dstAddr : exact @name("dst");
            hdr.esp.spi      : exact @name("spi");
            meta.natt        : exact @name("natt");
        }
        actions = { bind_sa; no_sa; }
        const default_action = no_sa();
        size = SA_SLOTS;
    }

    // Unknown SPIs go to the host once the controller allows it
    // (a key-less table: its default action carries the port and a
    // limit on the window the host stack can use).
    action unknown_spi(PortId_t port, bit<8> max_window) {
        meta.sa.window = max_window;
        forward(port);
    }
    table unknown_spi_policy {
        actions = { unknown_spi; }
        default_action = unknown_spi(HOST_PORT, 32);
    }

    // Traffic that is not ESP: IKE goes to its daemon, a fixed set of
    // sources and ports is refused, the rest passes to the host.
    action to_ike() {
        forward(IKE_DAEMON_PORT);
    }
    action to_host() {
        forward(HOST_PORT);
    }
    action refuse() {
        drop_packet();
    }
    table plain_class {
        key = {
            hdr.ipv4.srcAddr : ternary @name("src");
            hdr.ipv4.protocol : ternary @name("proto");
            hdr.udp.dstPort  : ternary @name("dport");
        }
        actions = { to_ike; to_host; refuse; }
        const entries = {
            (32w0x00000000 &&& 32w0xff000000, _, _)         : refuse();
            (32w0x7f000000 &&& 32w0xff000000, _, _)         : refuse();
            (32w0xe0000000 &&& 32w0xf0000000, _, _)         : refuse();
            (32w0xf0000000 &&& 32w0xf0000000, _, _)         : refuse();
            (32w0xa9fe0000 &&& 32w0xffff0000, _, _)         : refuse();
            (_, PROTO_UDP, IKE_PORT)                         : to_ike();
            (_, PROTO_UDP, NATT_PORT)                        : to_ike();
            (_, PROTO_UDP, 16w0 &&& 16w0xfc00)               : refuse();
            (_, 8w51, _)                                     : refuse();
            (_, 8w1, _)                                      : to_host();
            (_, 8w6, _)                                      : to_host();
            (_, PROTO_UDP, _)                                : to_host();
        }
        const default_action = refuse();
        size = 16;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            to_host();
            exit;
        }
        if (!hdr.esp.isValid()) {
            plain_class.apply();
            exit;
        }

        if (sa_lookup.apply().miss) {
            unmatched.count((bit<8>) meta.natt);
            unknown_spi_policy.apply();
            exit;
        }

        // ESP is a whole number of 4-byte words and at least the header,
        // an IV and the trailer; NAT-T adds the UDP header in front of it.
        if (meta.natt == 1) {
            bit<16> esp_len = hdr.udp.length - 8;
            if (((bit<32>) esp_len >> 2) < 6 || esp_len[1:0] != 0) {
                drop_packet();
                exit;
            }
        } else {
            bit<16> esp_len = hdr.ipv4.totalLen - ((bit<16>) hdr.ipv4.ihl << 2);
            if (esp_len < 24 || esp_len[1:0] != 2w0) {
                drop_packet();
                exit;
            }
        }

        replay.apply(hdr, meta, hdr.esp.seq);
        // Only accepted or advancing packets reach here. An SA without
        // extended numbers close to wrapping needs a rekey: the host sees
        // its packets so that it starts one.
        if (meta.sa.esn == 0 && (bit<4>) (meta.rs.top >> 28) == 4w0xf
                && (bit<8>) meta.verdict <= (bit<8>) Verdict.ADVANCE) {
            send_to_port(HOST_PORT);
        } else {
            forward(meta.sa.port);
        }
    }
}

control EspDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.ike);
        pkt.emit(hdr.esp);
    }
}

PNA_NIC(EspParser(), EspControl(), EspDeparser()) main;
