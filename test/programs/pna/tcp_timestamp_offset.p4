// TCP timestamp translation for connections moved between servers, on the
// PNA NIC of a server that took over a connection from another one. The
// server's clock differs from the old server's, so each moved connection
// has an offset: segments the server sends get it added to their TSval,
// and segments it receives get it taken from their TSecr, so the peer sees
// one continuous clock. The TCP options are parsed by a sub-parser into a
// stack of option unions (end of list, no-op, MSS, window scale, SACK
// permitted, SACK blocks, timestamps, and any other option kept as bytes);
// the checksum is adjusted for the 32 bits that changed.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;

const PortId_t NET_PORT  = (PortId_t) 1;
const PortId_t HOST_PORT = (PortId_t) 0;

#define MAX_OPTIONS 10

error {
    BadOptionLength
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
    bit<8> kind;
}

header opt_mss_t {
    bit<8>  kind;
    bit<8>  len;
    bit<16> mss;
}

header opt_ws_t {
    bit<8> kind;
    bit<8> len;
    bit<8> shift;
}

header opt_sack_permitted_t {
    bit<8> kind;
    bit<8> len;
}

header opt_ts_t {
    bit<8>  kind;
    bit<8>  len;
    bit<32> tsval;
    bit<32> tsecr;
}

header opt_other_t {
    bit<8>      kind;
    bit<8>      len;
    varbit<320> data;
}

header_union tcp_option_u {
    opt_byte_t           eol;
    opt_byte_t           nop;
    opt_mss_t            mss;
    opt_ws_t             ws;
    opt_sack_permitted_t sackPermitted;
    opt_ts_t             ts;
    opt_other_t          other;
}

struct headers_t {
    ethernet_t               ethernet;
    ipv4_t                   ipv4;
    tcp_t                    tcp;
    tcp_option_u[MAX_OPTIONS] options;
}

struct option_info_t {
    bool    has_ts;
    bit<8>  ts_index;
}

struct metadata_t {
    option_info_t opt;
    bit<32>       offset;
}

// The options of a TCP header: bytes of them left counted down, each
// option into the next union of the stack.
parser TcpOptionParser(packet_in pkt, inout tcp_option_u[MAX_OPTIONS] options,
                       in bit<8> option_bytes, inout option_info_t info) {
    bit<8> left;
    bit<8> index;

    state start {
        left = option_bytes;
        index = 0;
        transition next_option;
    }
    state next_option {
        transition select(left) {
            0: accept;
            default: dispatch;
        }
    }
    state dispatch {
        transition select(pkt.lookahead<bit<8>>()) {
            0: parse_eol;
            1: parse_nop;
            2: parse_mss;
            3: parse_ws;
            4: parse_sack_permitted;
            8: parse_ts;
            default: parse_other;
        }
    }
    // The end of the list: the rest is padding, carried with the payload.
    state parse_eol {
        pkt.extract(options.next.eol);
        transition accept;
    }
    state parse_nop {
        pkt.extract(options.next.nop);
        left = left - 1;
        index = index + 1;
        transition next_option;
    }
    state parse_mss {
        pkt.extract(options.next.mss);
        transition select(options.last.mss.len) {
            4: mss_done;
            default: bad_length;
        }
    }
    state mss_done {
        left = left - 4;
        index = index + 1;
        transition next_option;
    }
    state parse_ws {
        pkt.extract(options.next.ws);
        left = left - 3;
        index = index + 1;
        transition next_option;
    }
    state parse_sack_permitted {
        pkt.extract(options.next.sackPermitted);
        left = left - 2;
        index = index + 1;
        transition next_option;
    }
    state parse_ts {
        pkt.extract(options.next.ts);
        transition select(options.last.ts.len) {
            10: ts_done;
            default: bad_length;
        }
    }
    state ts_done {
        info.has_ts = true;
        info.ts_index = index;
        left = left - 10;
        index = index + 1;
        transition next_option;
    }
    state bad_length {
        verify(false, error.BadOptionLength);
        transition accept;
    }
    state parse_other {
        bit<16> kind_len = pkt.lookahead<bit<16>>();
        verify(kind_len[7:0] >= 2 && kind_len[7:0] <= left, error.BadOptionLength);
        pkt.extract(options.next.other, (bit<32>) (kind_len[7:0] - 2) * 8);
        left = left - kind_len[7:0];
        index = index + 1;
        transition next_option;
    }
}

parser TsParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    TcpOptionParser() tcp_options;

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
        tcp_options.apply(pkt, hdr.options, ((bit<8>) hdr.tcp.dataOffset - 5) * 4, meta.opt);
        transition accept;
    }
}

// One's-complement update of a checksum for one 32-bit word that changed.
bit<16> csum_replace32(in bit<16> csum, in bit<32> old, in bit<32> new) {
    bit<32> sum = (bit<32>) ~csum + (bit<32>) ~old[31:16] + (bit<32>) ~old[15:0]
                + (bit<32>) new[31:16] + (bit<32>) new[15:0];
    bit<32> once = (bit<32>) sum[15:0] + (bit<32>) sum[31:16];
    return ~(once[15:0] + once[31:16]);
}

control TsControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    action shift_clock(bit<32> offset) {
        meta.offset = offset;
    }
    action unmoved() {
        meta.offset = 0;
    }

    // Connections by the server's side of their addresses and ports.
    table moved_connections {
        key = {
            hdr.ipv4.srcAddr : exact @name("local_addr");
            hdr.ipv4.dstAddr : exact @name("peer_addr");
            hdr.tcp.srcPort  : exact @name("local_port");
            hdr.tcp.dstPort  : exact @name("peer_port");
        }
        actions = { shift_clock; unmoved; }
        default_action = unmoved();
        size = 16384;
    }
    table moved_connections_in {
        key = {
            hdr.ipv4.dstAddr : exact @name("local_addr");
            hdr.ipv4.srcAddr : exact @name("peer_addr");
            hdr.tcp.dstPort  : exact @name("local_port");
            hdr.tcp.srcPort  : exact @name("peer_port");
        }
        actions = { shift_clock; unmoved; }
        default_action = unmoved();
        size = 16384;
    }

    apply {
        bool outbound = istd.input_port != NET_PORT;
        send_to_port(outbound ? NET_PORT : HOST_PORT);
        if (!hdr.tcp.isValid() || !meta.opt.has_ts || istd.parser_error != error.NoError) {
            return;
        }
        bit<32> old;
        bit<32> new;
        if (outbound) {
            switch (moved_connections.apply().action_run) {
                unmoved: {
                    return;
                }
                shift_clock: {
                    old = hdr.options[meta.opt.ts_index].ts.tsval;
                    new = old + meta.offset;
                    hdr.options[meta.opt.ts_index].ts.tsval = new;
                }
            }
        } else {
            if (!moved_connections_in.apply().hit) {
                return;
            }
            old = hdr.options[meta.opt.ts_index].ts.tsecr;
            new = old - meta.offset;
            hdr.options[meta.opt.ts_index].ts.tsecr = new;
        }
        hdr.tcp.checksum = csum_replace32(hdr.tcp.checksum, old, new);
    }
}

control TsDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.options);
    }
}

PNA_NIC(TsParser(), TsControl(), TsDeparser()) main;
