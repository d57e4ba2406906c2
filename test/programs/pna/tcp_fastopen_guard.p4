// A TCP Fast Open front end on the PNA NIC of a web server. A SYN that
// carries data is only worth accepting when its Fast Open cookie is one
// this server issued: the NIC parses the SYN's options into a union stack,
// finds the Fast Open option, and recomputes the cookie of the client
// address from the secret the controller rotates into a register (two
// salted hashes of the secret and the address, one per half). A good
// cookie sends the SYN and its data straight to the listener's queue,
// within the listener's meter; a bad or missing cookie, a cookie request
// and every option the parser cannot walk go to the kernel, which answers
// as for an ordinary SYN. Other segments are steered by the listener
// table alone.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  TCP_SYN = 0x02;
const PortId_t KERNEL_PORT = (PortId_t) 32w0xfffffffc;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> protocol;
    bit<16> csum; bit<32> src; bit<32> dst;
}
header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seq; bit<32> ack;
    bit<4> dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> csum; bit<16> urgent;
}

header opt_nop_t { bit<8> kind; }
header opt_mss_t { bit<8> kind; bit<8> len; bit<16> mss; }
header opt_ws_t { bit<8> kind; bit<8> len; bit<8> shift; }
header opt_sack_ok_t { bit<8> kind; bit<8> len; }
header opt_ts_t { bit<8> kind; bit<8> len; bit<32> val; bit<32> echo; }
header opt_tfo_t { bit<8> kind; bit<8> len; bit<32> cookieHigh; bit<32> cookieLow; }
header opt_tfo_req_t { bit<8> kind; bit<8> len; }

header_union tcp_option_t {
    opt_nop_t     nop;
    opt_mss_t     mss;
    opt_ws_t      ws;
    opt_sack_ok_t sackOk;
    opt_ts_t      ts;
    opt_tfo_t     tfo;
    opt_tfo_req_t tfoReq;
}

struct headers_t {
    ethernet_t      eth;
    ipv4_t          ipv4;
    tcp_t           tcp;
    tcp_option_t[8] opts;
}

enum bit<2> cookie_t { NONE = 0, REQUEST = 1, PRESENT = 2, UNPARSED = 3 }

struct metadata_t {
    cookie_t cookie;
    bit<64>  offered;
    bit<16>  listener;
}

parser Options(packet_in pkt, inout tcp_option_t[8] opts, in bit<4> dataOffset,
               inout metadata_t meta) {
    bit<8> left;
    state start {
        left = (((bit<8>) dataOffset) << 2) - 20;
        transition walk;
    }
    state walk {
        transition select(left, pkt.lookahead<bit<16>>()) {
            (0, _): accept;
            (_, 16w0x0000 &&& 16w0xff00): accept;       // end of options
            (_, 16w0x0100 &&& 16w0xff00): nop;
            (_, 16w0x0204): mss;
            (_, 16w0x0303): ws;
            (_, 16w0x0402): sack_ok;
            (_, 16w0x080a): ts;
            (_, 16w0x220a): tfo;
            (_, 16w0x2202): tfo_req;
            default: unparsed;
        }
    }
    state nop { pkt.extract(opts.next.nop); left = left - 1; transition walk; }
    state mss { pkt.extract(opts.next.mss); left = left - 4; transition walk; }
    state ws { pkt.extract(opts.next.ws); left = left - 3; transition walk; }
    state sack_ok { pkt.extract(opts.next.sackOk); left = left - 2; transition walk; }
    state ts { pkt.extract(opts.next.ts); left = left - 10; transition walk; }
    state tfo {
        pkt.extract(opts.next.tfo);
        meta.cookie = cookie_t.PRESENT;
        left = left - 10;
        transition walk;
    }
    state tfo_req {
        pkt.extract(opts.next.tfoReq);
        meta.cookie = cookie_t.REQUEST;
        left = left - 2;
        transition walk;
    }
    state unparsed { meta.cookie = cookie_t.UNPARSED; transition accept; }
}

parser TfoParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    Options() options;
    state start {
        meta.cookie = cookie_t.NONE;
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol) {
            (5, PROTO_TCP): tcp;
            default: accept;
        }
    }
    state tcp {
        pkt.extract(hdr.tcp);
        // Options are walked on SYNs (not SYN-ACKs) only.
        transition select(hdr.tcp.flags & 0x12, hdr.tcp.dataOffset) {
            (TCP_SYN, 6 .. 15): syn_options;
            default: accept;
        }
    }
    state syn_options {
        options.apply(pkt, hdr.opts, hdr.tcp.dataOffset, meta);
        transition accept;
    }
}

// The cookie one option slot offers, or zero.
bit<64> cookie_of(in tcp_option_t o) {
    return o.tfo.isValid() ? o.tfo.cookieHigh ++ o.tfo.cookieLow : 64w0;
}

// The cookie of the client address under the current secret.
control CookieCheck(in bit<32> client, in bit<64> offered, out bool good) {
    Register<bit<32>, bit<1>>(1) secret;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) high;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) low;
    apply {
        bit<32> s = secret.read(0);
        bit<64> expected = high.get_hash({s, client}) ++ low.get_hash({client, s});
        good = expected == offered;
    }
}

control TfoControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    CookieCheck() check;
    Meter<bit<16>>(64, PNA_MeterType_t.PACKETS) fast_opens;
    Counter<bit<64>, cookie_t>(4, PNA_CounterType_t.PACKETS) syns;

    action kernel() { send_to_port(KERNEL_PORT); }
    action listener(bit<16> id, PortId_t queue) {
        meta.listener = id;
        send_to_port(queue);
    }
    table listeners {
        key = { hdr.ipv4.dst: exact; hdr.tcp.dstPort: exact; }
        actions = { listener; kernel; }
        const default_action = kernel();
        size = 64;
    }

    apply {
        if (!hdr.tcp.isValid() || !listeners.apply().hit) {
            kernel();
            exit;
        }
        if ((hdr.tcp.flags & 0x12) != TCP_SYN) {
            exit;
        }
        syns.count(meta.cookie);
        if (meta.cookie != cookie_t.PRESENT) {
            kernel();
            exit;
        }
        meta.offered = cookie_of(hdr.opts[0]) | cookie_of(hdr.opts[1]) |
                       cookie_of(hdr.opts[2]) | cookie_of(hdr.opts[3]) |
                       cookie_of(hdr.opts[4]) | cookie_of(hdr.opts[5]) |
                       cookie_of(hdr.opts[6]) | cookie_of(hdr.opts[7]);
        bool good;
        check.apply(hdr.ipv4.src, meta.offered, good);
        if (!good || fast_opens.execute(meta.listener) == PNA_MeterColor_t.RED) {
            kernel();
        }
    }
}

control TfoDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.opts);
    }
}

PNA_NIC(TfoParser(), TfoControl(), TfoDeparser()) main;
