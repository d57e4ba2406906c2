// A TCP option guard that parses TCP options into a header-union stack, clamps the MSS option of SYN packets and fixes the TCP checksum.
#include <core.p4>
#include <pna.p4>

const bit<16> ETH_IPV4 = 0x0800;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> diffserv; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    bit<32> srcAddr; bit<32> dstAddr;
}
header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seqNo; bit<32> ackNo;
    bit<4> dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> checksum; bit<16> urgentPtr;
}
header opt_end_t { bit<8> kind; }
header opt_nop_t { bit<8> kind; }
header opt_mss_t { bit<8> kind; bit<8> len; bit<16> mss; }
header opt_ws_t { bit<8> kind; bit<8> len; bit<8> shift; }
header opt_sack_ok_t { bit<8> kind; bit<8> len; }
header opt_ts_t { bit<8> kind; bit<8> len; bit<32> tsval; bit<32> tsecr; }

header_union tcp_opt_t {
    opt_end_t     end;
    opt_nop_t     nop;
    opt_mss_t     mss;
    opt_ws_t      ws;
    opt_sack_ok_t sackOk;
    opt_ts_t      ts;
}

struct headers_t {
    ethernet_t    eth;
    ipv4_t        ipv4;
    tcp_t         tcp;
    tcp_opt_t[10] opts;
}

struct meta_t {
    bit<16> newMss;
    bit<16> ckOld;
    bit<16> ckNew;
    bit<7>  optBytes;
    bool    clamped;
}

error { TcpOptionsOverrun }

parser TcpOptions(packet_in pkt, out tcp_opt_t[10] opts, in bit<4> dataOffset) {
    bit<7> left;
    state start {
        left = ((bit<7>) dataOffset - 5) << 2;
        transition next_option;
    }
    state next_option {
        transition select(left) {
            0: accept;
            default: kind;
        }
    }
    state kind {
        transition select(pkt.lookahead<bit<8>>()) {
            0: opt_end;
            1: opt_nop;
            2: opt_mss;
            3: opt_ws;
            4: opt_sack_ok;
            8: opt_ts;
        }
    }
    state opt_end { pkt.extract(opts.next.end); left = left - 1; transition pad; }
    state pad {
        pkt.advance((bit<32>) left << 3);
        transition accept;
    }
    state opt_nop { pkt.extract(opts.next.nop); left = left - 1; transition next_option; }
    state opt_mss {
        verify(left >= 4, error.TcpOptionsOverrun);
        pkt.extract(opts.next.mss);
        left = left - 4;
        transition next_option;
    }
    state opt_ws {
        verify(left >= 3, error.TcpOptionsOverrun);
        pkt.extract(opts.next.ws);
        left = left - 3;
        transition next_option;
    }
    state opt_sack_ok {
        verify(left >= 2, error.TcpOptionsOverrun);
        pkt.extract(opts.next.sackOk);
        left = left - 2;
        transition next_option;
    }
    state opt_ts {
        verify(left >= 10, error.TcpOptionsOverrun);
        pkt.extract(opts.next.ts);
        left = left - 10;
        transition next_option;
    }
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    TcpOptions() options;
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETH_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol) {
            (5, 6): tcp;
            default: accept;
        }
    }
    state tcp {
        pkt.extract(hdr.tcp);
        transition select(hdr.tcp.dataOffset) {
            0 .. 4: accept;
            5: accept;
            default: options_state;
        }
    }
    state options_state {
        options.apply(pkt, hdr.opts, hdr.tcp.dataOffset);
        transition accept;
    }
}

control GuardControl(inout headers_t hdr, inout meta_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    action set_mss_limit(bit<16> limit) { meta.newMss = limit; }
    table mss_limits {
        key = { istd.input_port : exact @name("port"); }
        actions = { set_mss_limit; }
        default_action = set_mss_limit(1460);
    }

    action clamp(inout opt_mss_t o) {
        meta.ckOld = o.mss;
        meta.ckNew = meta.newMss;
        o.mss = meta.newMss;
        meta.clamped = true;
    }

    apply {
        send_to_port(istd.input_port);
        if (!hdr.tcp.isValid() || (hdr.tcp.flags & 0x02) == 0) {
            return;
        }
        mss_limits.apply();
        if (hdr.opts[0].mss.isValid() && hdr.opts[0].mss.mss > meta.newMss) {
            clamp(hdr.opts[0].mss);
        } else if (hdr.opts[1].mss.isValid() && hdr.opts[1].mss.mss > meta.newMss) {
            clamp(hdr.opts[1].mss);
        } else if (hdr.opts[2].mss.isValid() && hdr.opts[2].mss.mss > meta.newMss) {
            clamp(hdr.opts[2].mss);
        }
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.subtract(hdr.tcp.checksum);
        ck.subtract(meta.ckOld);
        ck.add(meta.ckNew);
        hdr.tcp.checksum = ck.get();
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.opts);
    }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
