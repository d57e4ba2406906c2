// A SYN-cookie front for protected TCP services on the PNA NIC, with a TCP
// option parser.
//
// The parser walks the TCP options in a loop, peeking at each option's kind
// with lookahead: NOPs go into a header stack, MSS, window scale,
// SACK-permitted and timestamps into their own headers, and a SACK option
// into a header union by its number of blocks. The NIC answers a SYN to a
// protected service itself with a SYN-ACK whose sequence number is a cookie:
// a hash of the connection, a secret and a time slot, with the MSS class in
// its low three bits. A returning ACK is let through to the host only when
// its acknowledgement carries a cookie of the current or the previous slot.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const PortId_t HOST_PORT = (PortId_t) 32w0;
const PortId_t SINK_PORT = (PortId_t) 32w0x3f;

error { IPv4OptionsUnsupported, BadTcpOffset, BadOptionLength, TooManyNops }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> diffserv; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    bit<32> src; bit<32> dst;
}
header tcp_t {
    bit<16> sport; bit<16> dport; bit<32> seq; bit<32> ack;
    bit<4> dataOffset; bit<4> res; bit<8> flags;
    bit<16> window; bit<16> checksum; bit<16> urgent;
}
header opt_nop_t   { bit<8> kind; }
header opt_mss_t   { bit<8> kind; bit<8> len; bit<16> mss; }
header opt_ws_t    { bit<8> kind; bit<8> len; bit<8> shift; }
header opt_sackp_t { bit<8> kind; bit<8> len; }
header opt_ts_t    { bit<8> kind; bit<8> len; bit<32> tsval; bit<32> tsecr; }
header sack1_t { bit<8> kind; bit<8> len; bit<64> blocks; }
header sack2_t { bit<8> kind; bit<8> len; bit<128> blocks; }
header sack3_t { bit<8> kind; bit<8> len; bit<192> blocks; }
header_union sack_u { sack1_t one; sack2_t two; sack3_t three; }
header opt_end_t   { bit<8> kind; }

struct headers_t {
    ethernet_t   ethernet;
    ipv4_t       ipv4;
    tcp_t        tcp;
    opt_nop_t[6] nops;
    opt_mss_t    mss;
    opt_ws_t     ws;
    opt_sackp_t  sackp;
    opt_ts_t     ts;
    sack_u       sack;
    opt_end_t    eol;
}

struct metadata_t {
    bit<8>  opt_left;   // option bytes not parsed yet
    bit<8>  nop_count;
    bit<3>  mss_class;
    bit<32> cookie;
    bit<32> cookie_prev;
}

const bit<8> TCP_FIN = 0x01; const bit<8> TCP_SYN = 0x02;
const bit<8> TCP_RST = 0x04; const bit<8> TCP_ACK = 0x10;

parser TcpOptParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        verify(hdr.ipv4.ihl == 5, error.IPv4OptionsUnsupported);
        transition select(hdr.ipv4.protocol, hdr.ipv4.fragOffset) {
            (PROTO_TCP, 0): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        verify(hdr.tcp.dataOffset >= 5, error.BadTcpOffset);
        meta.opt_left = ((bit<8>) hdr.tcp.dataOffset << 2) - 20;
        meta.nop_count = 0;
        transition next_option;
    }
    state next_option {
        transition select(meta.opt_left) {
            0: accept;
            default: peek_option;
        }
    }
    state peek_option {
        bit<16> kind_len = pkt.lookahead<bit<16>>();
        transition select(kind_len[15:8], kind_len[7:0]) {
            (0, _): parse_eol;
            (1, _): parse_nop;
            (2, 4): parse_mss;
            (3, 3): parse_ws;
            (4, 2): parse_sackp;
            (5, 10): parse_sack1;
            (5, 18): parse_sack2;
            (5, 26): parse_sack3;
            (8, 10): parse_ts;
            default: bad_option;
        }
    }
    state bad_option {
        verify(false, error.BadOptionLength);
        transition accept;
    }
    state parse_eol {
        pkt.extract(hdr.eol);
        // What follows the end of the list is padding.
        pkt.advance(((bit<32>) meta.opt_left - 1) << 3);
        transition accept;
    }
    state parse_nop {
        verify(meta.nop_count < 6, error.TooManyNops);
        pkt.extract(hdr.nops.next);
        meta.nop_count = meta.nop_count + 1;
        meta.opt_left = meta.opt_left - 1;
        transition next_option;
    }
    state parse_mss   { pkt.extract(hdr.mss);   meta.opt_left = meta.opt_left - 4;  transition next_option; }
    state parse_ws    { pkt.extract(hdr.ws);    meta.opt_left = meta.opt_left - 3;  transition next_option; }
    state parse_sackp { pkt.extract(hdr.sackp); meta.opt_left = meta.opt_left - 2;  transition next_option; }
    state parse_ts    { pkt.extract(hdr.ts);    meta.opt_left = meta.opt_left - 10; transition next_option; }
    state parse_sack1 { pkt.extract(hdr.sack.one);   meta.opt_left = meta.opt_left - 10; transition next_option; }
    state parse_sack2 { pkt.extract(hdr.sack.two);   meta.opt_left = meta.opt_left - 18; transition next_option; }
    state parse_sack3 { pkt.extract(hdr.sack.three); meta.opt_left = meta.opt_left - 26; transition next_option; }
}

// Sixty-four-second time slots from the NIC's microsecond clock.
bit<32> time_slot(in Timestamp_t now) {
    return ((bit<64>) now >> 26)[31:0];
}

// One's-complement sum of a running sum and the two halves of a word.
bit<16> ones_add(in bit<16> a, in bit<16> b) {
    bit<17> s = (bit<17>) a + (bit<17>) b;
    return s[15:0] + (bit<16>) s[16:16];
}
bit<16> ones_add32(in bit<16> acc, in bit<32> w) {
    return ones_add(ones_add(acc, w[31:16]), w[15:0]);
}

control CookieControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) cookie_hash;
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS) verdicts;
    bit<32> secret = 0;
    bit<16> our_mss = 1460;

    action protect(bit<32> key, bit<16> mss) { secret = key; our_mss = mss; }
    table services {
        key = { hdr.ipv4.dst: lpm; hdr.tcp.dport: exact; }
        actions = { protect; NoAction; }
        default_action = NoAction();
        size = 256;
    }

    action set_class(bit<3> c) { meta.mss_class = c; }
    // The MSS classes a cookie can carry, by the client's MSS.
    table mss_class {
        key = { hdr.mss.mss: range; }
        actions = { set_class; }
        default_action = set_class(0);
        const entries = {
            16w0 .. 16w535     : set_class(0);
            16w536 .. 16w1199  : set_class(1);
            16w1200 .. 16w1439 : set_class(2);
            16w1440 .. 16w1459 : set_class(3);
            16w1460 .. 16w8959 : set_class(4);
            16w8960 .. 16w65535: set_class(5);
        }
    }

    action cookie_for(in bit<32> slot, out bit<32> h) {
        h = cookie_hash.get_hash({ hdr.ipv4.src, hdr.ipv4.dst, hdr.tcp.sport,
                                   hdr.tcp.dport, secret, slot });
    }

    action to_sink(bit<2> why) { verdicts.count(why); send_to_port(SINK_PORT); }
    action to_host() { verdicts.count(0); send_to_port(HOST_PORT); }
    table flag_check {
        key = { hdr.tcp.flags: ternary; }
        actions = { to_sink; NoAction; }
        const default_action = NoAction();
        const entries = {
            TCP_SYN &&& (TCP_SYN | TCP_FIN) : NoAction();
            TCP_SYN &&& TCP_SYN             : to_sink(1);   // SYN with FIN
            TCP_RST &&& TCP_RST             : to_sink(1);
        }
    }

    // Turns the SYN into our SYN-ACK, with only the MSS option.
    action reply_syn_ack(in bit<32> cookie, in bit<16> mss) {
        bit<48> mac = hdr.ethernet.dst; hdr.ethernet.dst = hdr.ethernet.src; hdr.ethernet.src = mac;
        bit<32> addr = hdr.ipv4.dst; hdr.ipv4.dst = hdr.ipv4.src; hdr.ipv4.src = addr;
        hdr.ipv4.ttl = 64;
        hdr.ipv4.totalLen = 20 + 24;
        bit<16> port = hdr.tcp.dport; hdr.tcp.dport = hdr.tcp.sport; hdr.tcp.sport = port;
        hdr.tcp.ack = hdr.tcp.seq + 1;
        hdr.tcp.seq = cookie;
        hdr.tcp.flags = TCP_SYN | TCP_ACK;
        hdr.tcp.dataOffset = 6;
        hdr.mss.setValid();
        hdr.mss.kind = 2; hdr.mss.len = 4; hdr.mss.mss = mss;
        hdr.ws.setInvalid();
        hdr.sackp.setInvalid();
        hdr.ts.setInvalid();
        hdr.eol.setInvalid();
        hdr.nops.pop_front(6);
        send_to_port(istd.input_port);
    }

    apply {
        if (!hdr.tcp.isValid() || istd.parser_error != error.NoError) {
            send_to_port(HOST_PORT);
            exit;
        }
        if (!services.apply().hit) {
            to_host();
            exit;
        }
        switch (flag_check.apply().action_run) {
            to_sink: { exit; }
            NoAction: { }
        }
        bit<32> slot = time_slot(istd.timestamp);
        bool is_syn = (hdr.tcp.flags & (TCP_SYN | TCP_ACK)) == TCP_SYN;
        if (is_syn) {
            meta.mss_class = 0;
            if (hdr.mss.isValid()) {
                mss_class.apply();
            }
            cookie_for(slot, meta.cookie);
            meta.cookie = meta.cookie[31:3] ++ meta.mss_class;
            reply_syn_ack(meta.cookie, hdr.mss.isValid() && hdr.mss.mss < our_mss ? hdr.mss.mss : our_mss);
            // The TCP checksum over the pseudo header, the header and the
            // MSS option.
            bit<16> sum = ones_add32(0, hdr.ipv4.src);
            sum = ones_add32(sum, hdr.ipv4.dst);
            sum = ones_add32(sum, (8w0 ++ PROTO_TCP) ++ 16w24);
            sum = ones_add32(sum, hdr.tcp.sport ++ hdr.tcp.dport);
            sum = ones_add32(sum, hdr.tcp.seq);
            sum = ones_add32(sum, hdr.tcp.ack);
            sum = ones_add32(sum, hdr.tcp.dataOffset ++ hdr.tcp.res ++ hdr.tcp.flags ++ hdr.tcp.window);
            sum = ones_add32(sum, 16w0 ++ hdr.tcp.urgent);
            sum = ones_add32(sum, hdr.mss.kind ++ hdr.mss.len ++ hdr.mss.mss);
            hdr.tcp.checksum = ~sum;
        } else {
            bit<32> acked = hdr.tcp.ack - 1;
            cookie_for(slot, meta.cookie);
            cookie_for(slot - 1, meta.cookie_prev);
            if (acked[31:3] == meta.cookie[31:3] || acked[31:3] == meta.cookie_prev[31:3]) {
                meta.mss_class = acked[2:0];
                to_host();
            } else {
                to_sink(2);
            }
        }
    }
}

control CookieDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // Every IPv4 header leaves with a fresh checksum.
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.totalLen,
                 hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                 hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.nops);
        pkt.emit(hdr.mss);
        pkt.emit(hdr.ws);
        pkt.emit(hdr.sackp);
        pkt.emit(hdr.ts);
        pkt.emit(hdr.sack);
        pkt.emit(hdr.eol);
    }
}

PNA_NIC(TcpOptParser(), CookieControl(), CookieDeparser()) main;
