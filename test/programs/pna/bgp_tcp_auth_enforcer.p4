// The NIC of a route server keeps BGP sessions honest about their TCP
// authentication before the host's stack sees a segment: each configured
// peer says whether its session uses TCP-AO (and which key ids are in use:
// the current one and the one being rolled to) or the older TCP MD5
// signature. A segment of a BGP session (port 179 on either side) from a
// configured peer must carry the option its peer is configured for, with
// a key id in use; one that does not, or carries both options, or comes
// from an address that is no peer, is dropped and counted by reason. The
// TCP options are read one by one into a stack of option headers; an
// option the NIC does not know ends the reading, and such a segment goes
// to the host, which checks it in full.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> BGP_PORT = 179;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;

enum bit<8> TcpOptionKind_t {
    EOL      = 0,
    NOP      = 1,
    MSS      = 2,
    WSCALE   = 3,
    SACK_OK  = 4,
    TSTAMP   = 8,
    MD5SIG   = 19,
    AUTH_OPT = 29
}

enum bit<2> Auth_t {
    NONE = 0,
    MD5  = 1,
    AO   = 2
}

enum bit<2> Reason_t {
    NOT_A_PEER     = 0,
    MISSING_OPTION = 1,
    WRONG_KEY      = 2,
    BOTH_OPTIONS   = 3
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

header opt_byte_t {
    TcpOptionKind_t kind;
}
header opt_mss_t {
    TcpOptionKind_t kind;
    bit<8>  length;
    bit<16> mss;
}
header opt_wscale_t {
    TcpOptionKind_t kind;
    bit<8> length;
    bit<8> shift;
}
header opt_sack_ok_t {
    TcpOptionKind_t kind;
    bit<8> length;
}
header opt_tstamp_t {
    TcpOptionKind_t kind;
    bit<8>  length;
    bit<32> value;
    bit<32> echo;
}
header opt_md5_t {
    TcpOptionKind_t kind;
    bit<8>   length;
    bit<128> digest;
}
// TCP-AO with a 96-bit MAC, the length the peers use.
header opt_ao_t {
    TcpOptionKind_t kind;
    bit<8>  length;
    bit<8>  keyId;
    bit<8>  rnextKeyId;
    bit<96> mac;
}

header_union tcp_option_t {
    opt_byte_t    single;
    opt_mss_t     mss;
    opt_wscale_t  wscale;
    opt_sack_ok_t sackOk;
    opt_tstamp_t  tstamp;
    opt_md5_t     md5;
    opt_ao_t      ao;
}

struct option_summary_t {
    bool   complete;
    bool   md5;
    bool   ao;
    bit<8> keyId;
}

struct headers_t {
    ethernet_t      ethernet;
    ipv4_t          ipv4;
    tcp_t           tcp;
    tcp_option_t[8] options;
}

struct metadata_t {
    option_summary_t seen;
    Auth_t           required;
}

// Reads the options of one TCP header, of `optionBytes` bytes, into the
// stack and says what it found.
parser TcpOptions(packet_in pkt, inout tcp_option_t[8] options, in bit<8> optionBytes,
                  out option_summary_t seen) {
    bit<8> left;
    opt_ao_t aoSeen;

    state start {
        left = optionBytes;
        seen.complete = false;
        seen.md5 = false;
        seen.ao = false;
        seen.keyId = 0;
        transition next_option;
    }
    state next_option {
        // A segment without payload ends with its options: look ahead only
        // while options are left.
        transition select(left) {
            0: done;
            default: option_kind;
        }
    }
    state option_kind {
        transition select(pkt.lookahead<TcpOptionKind_t>()) {
            TcpOptionKind_t.EOL: parse_eol;
            TcpOptionKind_t.NOP: parse_nop;
            TcpOptionKind_t.MSS: parse_mss;
            TcpOptionKind_t.WSCALE: parse_wscale;
            TcpOptionKind_t.SACK_OK: parse_sack_ok;
            TcpOptionKind_t.TSTAMP: parse_tstamp;
            TcpOptionKind_t.MD5SIG: parse_md5;
            TcpOptionKind_t.AUTH_OPT: parse_ao;
            default: accept;
        }
    }
    state parse_eol {
        // The rest is padding, read with the payload.
        pkt.extract(options.next.single);
        transition done;
    }
    state parse_nop {
        pkt.extract(options.next.single);
        left = left - 1;
        transition next_option;
    }
    state parse_mss {
        pkt.extract(options.next.mss);
        left = left - 4;
        transition next_option;
    }
    state parse_wscale {
        pkt.extract(options.next.wscale);
        left = left - 3;
        transition next_option;
    }
    state parse_sack_ok {
        pkt.extract(options.next.sackOk);
        left = left - 2;
        transition next_option;
    }
    state parse_tstamp {
        pkt.extract(options.next.tstamp);
        left = left - 10;
        transition next_option;
    }
    state parse_md5 {
        pkt.extract(options.next.md5);
        seen.md5 = true;
        left = left - 18;
        transition next_option;
    }
    state parse_ao {
        aoSeen = pkt.lookahead<opt_ao_t>();
        transition select(aoSeen.length) {
            16: take_ao;
            default: accept;
        }
    }
    state take_ao {
        pkt.extract(options.next.ao);
        seen.ao = true;
        seen.keyId = aoSeen.keyId;
        left = left - 16;
        transition next_option;
    }
    state done {
        seen.complete = true;
        transition accept;
    }
}

// One of the two key ids in use.
bool one_of<T>(in T value, in T first, in T second) {
    return value == first || value == second;
}

parser BgpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    TcpOptions() tcpOptions;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        verify(hdr.tcp.dataOffset >= 5, error.NoMatch);
        tcpOptions.apply(pkt, hdr.options, ((bit<8>)hdr.tcp.dataOffset - 5) << 2, meta.seen);
        transition accept;
    }
}

control BgpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, Reason_t>(4, PNA_CounterType_t.PACKETS) refused;
    bit<8> currentKey = 0;
    bit<8> nextKey = 0;

    action peer(Auth_t auth, bit<8> current, bit<8> next) {
        meta.required = auth;
        currentKey = current;
        nextKey = next;
    }
    action refuse(Reason_t reason) {
        refused.count(reason);
        drop_packet();
        exit;
    }
    table peers {
        key = {
            hdr.ipv4.srcAddr : exact @name("peer");
            hdr.ipv4.dstAddr : exact @name("local");
        }
        actions = { peer; refuse; }
        const default_action = refuse(Reason_t.NOT_A_PEER);
        size = 1024;
    }

    apply {
        send_to_port(HOST_VPORT);
        if (!hdr.tcp.isValid() || (hdr.tcp.srcPort != BGP_PORT && hdr.tcp.dstPort != BGP_PORT)) {
            exit;
        }
        peers.apply();
        if (!meta.seen.complete) {
            exit;
        }
        if (meta.seen.md5 && meta.seen.ao) {
            refuse(Reason_t.BOTH_OPTIONS);
        }
        if (meta.required == Auth_t.AO) {
            if (!meta.seen.ao) {
                refuse(Reason_t.MISSING_OPTION);
            } else if (!one_of(meta.seen.keyId, currentKey, nextKey)) {
                refuse(Reason_t.WRONG_KEY);
            }
        } else if (meta.required == Auth_t.MD5) {
            if (!meta.seen.md5) {
                refuse(Reason_t.MISSING_OPTION);
            }
        } else if (meta.seen.md5 || meta.seen.ao) {
            // Signed segments of a session that has no key are the
            // host's to judge.
            exit;
        }
    }
}

control BgpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(BgpParser(), BgpControl(), BgpDeparser()) main;
