// A passive TCP SYN fingerprinter on the PNA NIC of a server. The options
// of each SYN are walked in a loop into a stack of header unions, so that
// they leave in the order they came: the kind byte is peeked at, and NOP,
// MSS, window scale, SACK-permitted, timestamp and any other option each
// have a member of their own; the order of the kinds (the "layout") is
// folded into a small signature as the loop goes. Malformed option lists are
// refused with errors of the parser's own. The pipeline looks the
// signature up with the TTL and window size to guess the client's stack,
// and a policy per guess marks, steers to an inspection queue or passes.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;

error {
    OptionLengthBad,
    OptionsOverrun,
    TooManyNops
}

enum bit<8> OptKind {
    EOL = 0,
    NOP = 1,
    MSS = 2,
    WSCALE = 3,
    SACK_OK = 4,
    TIMESTAMP = 8
}

enum bit<4> Stack {
    UNKNOWN = 0,
    LINUX = 1,
    WINDOWS = 2,
    BSD = 3,
    EMBEDDED = 4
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

header opt_nop_t {
    OptKind kind;
}

header opt_eol_t {
    OptKind kind;
}

header opt_mss_t {
    OptKind kind;
    bit<8>  len;
    bit<16> mss;
}

header opt_wscale_t {
    OptKind kind;
    bit<8>  len;
    bit<8>  shift;
}

header opt_sack_ok_t {
    OptKind kind;
    bit<8>  len;
}

header opt_ts_t {
    OptKind kind;
    bit<8>  len;
    bit<32> tsval;
    bit<32> tsecr;
}

header opt_other_t {
    bit<8>      kind;
    bit<8>      len;
    varbit<304> data;
}

header_union option_t {
    opt_nop_t     nop;
    opt_eol_t     eol;
    opt_mss_t     mss;
    opt_wscale_t  wscale;
    opt_sack_ok_t sack_ok;
    opt_ts_t      ts;
    opt_other_t   other;
}

struct headers_t {
    ethernet_t   ethernet;
    ipv4_t       ipv4;
    tcp_t        tcp;
    option_t[12] opts;
}

struct metadata_t {
    bit<8>   remaining;
    bit<16>  layout;
    Stack    guess;
    bit<8>   ttl_class;
    bit<4>   nops;
    bit<16>  mss;
    bit<8>   wscale;
    bool     has_wscale;
}

parser FpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol) {
            (5, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        // Only a pure SYN has its options walked.
        meta.remaining = ((bit<8>) hdr.tcp.dataOffset - 5) << 2;
        verify(hdr.tcp.dataOffset >= 5, error.OptionLengthBad);
        transition select(hdr.tcp.flags & 0x12, meta.remaining) {
            (0x02, 0): accept;
            (0x02, _): next_option;
            default: accept;
        }
    }
    state next_option {
        transition select(meta.remaining, pkt.lookahead<OptKind>()) {
            (0, _): accept;
            (_, OptKind.EOL): parse_eol;
            (_, OptKind.NOP): parse_nop;
            (_, OptKind.MSS): parse_mss;
            (_, OptKind.WSCALE): parse_wscale;
            (_, OptKind.SACK_OK): parse_sack_ok;
            (_, OptKind.TIMESTAMP): parse_ts;
            default: skip_unknown;
        }
    }
    state consumed {
        transition select(meta.remaining) {
            0: accept;
            default: next_option;
        }
    }
    state parse_eol {
        pkt.extract(hdr.opts.next.eol);
        meta.layout = meta.layout << 3 | 7;
        transition accept;
    }
    state parse_nop {
        pkt.extract(hdr.opts.next.nop);
        meta.nops = meta.nops + 1;
        verify(meta.nops < 8, error.TooManyNops);
        meta.remaining = meta.remaining - 1;
        // Runs of NOPs are padding: only the first of a run counts.
        if (hdr.opts.lastIndex == 0 || !hdr.opts[hdr.opts.lastIndex - 1].nop.isValid()) {
            meta.layout = meta.layout << 3 | 1;
        }
        transition consumed;
    }
    state parse_mss {
        verify(meta.remaining >= 4, error.OptionsOverrun);
        opt_mss_t opt = pkt.lookahead<opt_mss_t>();
        verify(opt.len == 4, error.OptionLengthBad);
        pkt.extract(hdr.opts.next.mss);
        meta.mss = opt.mss;
        meta.remaining = meta.remaining - 4;
        meta.layout = meta.layout << 3 | 2;
        transition consumed;
    }
    state parse_wscale {
        verify(meta.remaining >= 3, error.OptionsOverrun);
        opt_wscale_t opt = pkt.lookahead<opt_wscale_t>();
        verify(opt.len == 3, error.OptionLengthBad);
        pkt.extract(hdr.opts.next.wscale);
        meta.wscale = opt.shift;
        meta.has_wscale = true;
        meta.remaining = meta.remaining - 3;
        meta.layout = meta.layout << 3 | 3;
        transition consumed;
    }
    state parse_sack_ok {
        verify(meta.remaining >= 2, error.OptionsOverrun);
        opt_sack_ok_t opt = pkt.lookahead<opt_sack_ok_t>();
        verify(opt.len == 2, error.OptionLengthBad);
        pkt.extract(hdr.opts.next.sack_ok);
        meta.remaining = meta.remaining - 2;
        meta.layout = meta.layout << 3 | 4;
        transition consumed;
    }
    state parse_ts {
        verify(meta.remaining >= 10, error.OptionsOverrun);
        opt_ts_t opt = pkt.lookahead<opt_ts_t>();
        verify(opt.len == 10, error.OptionLengthBad);
        pkt.extract(hdr.opts.next.ts);
        meta.remaining = meta.remaining - 10;
        meta.layout = meta.layout << 3 | 5;
        transition consumed;
    }
    // An option of another kind keeps its bytes, by its length byte.
    state skip_unknown {
        bit<16> kind_len = pkt.lookahead<bit<16>>();
        verify(kind_len[7:0] >= 2 && kind_len[7:0] <= meta.remaining, error.OptionLengthBad);
        pkt.extract(hdr.opts.next.other, ((bit<32>) kind_len[7:0] - 2) << 3);
        meta.remaining = meta.remaining - kind_len[7:0];
        meta.layout = meta.layout << 3 | 6;
        transition consumed;
    }
}

control FpControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, Stack>(16, PNA_CounterType_t.PACKETS) guesses;

    action set_ttl_class(bit<8> cls) {
        meta.ttl_class = cls;
    }

    // Initial TTLs are 64, 128 or 255; the class is the next one up.
    table ttl_classes {
        key = { hdr.ipv4.ttl : range; }
        actions = { set_ttl_class; }
        const entries = {
            0 .. 64    : set_ttl_class(1);
            65 .. 128  : set_ttl_class(2);
            129 .. 255 : set_ttl_class(3);
        }
        default_action = set_ttl_class(0);
        size = 3;
    }

    action guess(Stack s) {
        meta.guess = s;
    }

    table signatures {
        key = {
            meta.layout         : exact;
            meta.ttl_class      : exact;
            hdr.tcp.window      : ternary;
            meta.has_wscale     : exact;
            meta.wscale         : ternary;
            meta.mss            : range;
        }
        actions = { guess; }
        default_action = guess(Stack.UNKNOWN);
        size = 2048;
    }

    action mark(bit<8> tos) {
        hdr.ipv4.diffserv = tos;
    }
    action inspect(PortId_t queue_port) {
        send_to_port(queue_port);
    }
    action pass() {
    }

    table policy {
        key = {
            meta.guess       : exact;
            hdr.tcp.dstPort  : ternary;
        }
        actions = { mark; inspect; pass; }
        const entries = {
            (Stack.EMBEDDED, 22)      : inspect((PortId_t) 32w9);
            (Stack.UNKNOWN, 0 &&& 0)  : mark(0x20);
        }
        default_action = pass();
        size = 64;
    }

    apply {
        send_to_port((PortId_t) 32w1);
        if (!hdr.tcp.isValid()) {
            exit;
        }
        if (istd.parser_error != error.NoError) {
            // A SYN whose options do not parse is itself a fingerprint.
            meta.guess = Stack.UNKNOWN;
            inspect((PortId_t) 32w9);
            guesses.count(meta.guess);
            exit;
        }
        if (meta.layout == 0) {
            exit;
        }
        ttl_classes.apply();
        signatures.apply();
        guesses.count(meta.guess);
        policy.apply();
    }
}

control FpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.opts);
    }
}

PNA_NIC(FpParser(), FpControl(), FpDeparser()) main;
