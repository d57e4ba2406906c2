// TCP MSS clamping on the PNA NIC, for a port whose path MTU is smaller
// than the hosts behind it believe. The parser reads the TCP options of
// IPv4 and IPv6 segments one by one into a stack of header unions, in the
// order they come: one-byte options are told from the others by a peek at
// the kind, the others by a peek at kind and length together; SACK blocks
// and unknown options keep their data in a varbit field, and the padding
// after the end-of-options byte is a varbit header of its own. The parser
// notes where the MSS and window-scale options sit. On a SYN that a policy
// table selects, an MSS above the port's limit is lowered and a window
// shift above 14 is cut to 14; the TCP checksum is patched for each
// change, minding whether the changed bytes sit at an odd offset.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_TCP = 6;

const bit<8> OPT_EOL      = 0;
const bit<8> OPT_NOP      = 1;
const bit<8> KIND_MSS      = 2;
const bit<8> KIND_WSCALE   = 3;
const bit<8> KIND_SACKPERM = 4;
const bit<8> KIND_SACK     = 5;
const bit<8> KIND_TS       = 8;

const bit<8> TCP_SYN = 0x02;
const bit<8> TCP_ACK = 0x10;

const bit<8> MAX_WSCALE = 14;

error {
    BadDataOffset,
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
    bit<8> kind;
}

header opt_mss_t {
    bit<8>  kind;
    bit<8>  len;
    bit<16> value;
}

header opt_wscale_t {
    bit<8> kind;
    bit<8> len;
    bit<8> shift;
}

header opt_sackperm_t {
    bit<8> kind;
    bit<8> len;
}

header opt_ts_t {
    bit<8>  kind;
    bit<8>  len;
    bit<32> tsVal;
    bit<32> tsEcr;
}

// SACK blocks and options the NIC does not know: kept as they are.
header opt_other_t {
    bit<8>      kind;
    bit<8>      len;
    varbit<304> data;
}

header_union tcp_option_u {
    opt_nop_t      nop;
    opt_mss_t      mss;
    opt_wscale_t   wscale;
    opt_sackperm_t sackperm;
    opt_ts_t       ts;
    opt_other_t    other;
}

// The end-of-options byte and the zero padding after it.
header opt_tail_t {
    varbit<320> bytes;
}

struct headers_t {
    ethernet_t      ethernet;
    ipv4_t          ipv4;
    ipv6_t          ipv6;
    tcp_t           tcp;
    tcp_option_u[8] opts;
    opt_tail_t      tail;
}

struct metadata_t {
    bit<8>  optLeft;      // option bytes not read yet
    bit<8>  optUsed;      // option bytes read so far
    bool    hasMss;
    bit<3>  mssIdx;
    bit<1>  mssOdd;       // the MSS value starts at an odd offset
    bool    hasWscale;
    bit<3>  wscaleIdx;
    bit<1>  wscaleOdd;    // the shift byte sits at an odd offset
    bit<8>  curLen;       // length of the option being read
    bit<16> clamp;
    // Words the checksum covered and covers now (equal when unchanged).
    bit<16> mssOld;
    bit<16> mssNew;
    bit<16> wscaleOld;
    bit<16> wscaleNew;
}

parser ClampParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    // Only plain headers of the first fragment lead to TCP.
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.fragOffset,
                          hdr.ipv4.protocol) {
            (4, 5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.version, hdr.ipv6.nextHdr) {
            (6, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        verify(hdr.tcp.dataOffset >= 5, error.BadDataOffset);
        meta.optLeft = ((bit<8>) hdr.tcp.dataOffset << 2)
                       - (bit<8>) (hdr.tcp.minSizeInBits() / 8);
        transition next_option;
    }

    // The kind alone tells a one-byte option.
    state next_option {
        transition select(meta.optLeft, pkt.lookahead<bit<8>>()) {
            (0, _): accept;
            (_, OPT_EOL): parse_tail;
            (_, OPT_NOP): parse_nop;
            (1, _): bad_length;
            default: parse_long;
        }
    }
    state bad_length {
        verify(false, error.BadOptionLength);
        transition accept;
    }
    state parse_tail {
        pkt.extract(hdr.tail, (bit<32>) meta.optLeft * 8);
        meta.optLeft = 0;
        transition accept;
    }
    state parse_nop {
        pkt.extract(hdr.opts.next.nop);
        meta.optUsed = meta.optUsed + 1;
        meta.optLeft = meta.optLeft - 1;
        transition next_option;
    }
    // Kind and length together: a known option of the wrong length is
    // kept as an unknown one.
    state parse_long {
        bit<16> head = pkt.lookahead<bit<16>>();
        meta.curLen = head[7:0];
        transition select(head, head[15:8], head[7:0]) {
            (KIND_MSS ++ 8w4, _, _): parse_mss;
            (KIND_WSCALE ++ 8w3, _, _): parse_wscale;
            (KIND_SACKPERM ++ 8w2, _, _): parse_sackperm;
            (KIND_TS ++ 8w10, _, _): parse_ts;
            // SACK carries 2 + 8n bytes, n from 1 on; the bytes left bound n.
            (_, KIND_SACK, 0 .. 9): bad_length;
            (_, KIND_SACK, 0x02 &&& 0xc7): parse_other;
            (_, KIND_SACK, _): bad_length;
            (_, _, 2 .. 40): parse_other;
            default: bad_length;
        }
    }
    state parse_mss {
        pkt.extract(hdr.opts.next.mss);
        meta.hasMss = true;
        meta.mssIdx = (bit<3>) hdr.opts.lastIndex;
        meta.mssOdd = meta.optUsed[0:0];
        transition option_done;
    }
    state parse_wscale {
        pkt.extract(hdr.opts.next.wscale);
        meta.hasWscale = true;
        meta.wscaleIdx = (bit<3>) hdr.opts.lastIndex;
        meta.wscaleOdd = meta.optUsed[0:0];
        transition option_done;
    }
    state parse_sackperm {
        pkt.extract(hdr.opts.next.sackperm);
        transition option_done;
    }
    state parse_ts {
        pkt.extract(hdr.opts.next.ts);
        transition option_done;
    }
    state parse_other {
        verify(meta.curLen <= meta.optLeft, error.BadOptionLength);
        pkt.extract(hdr.opts.next.other, ((bit<32>) meta.curLen - 2) * 8);
        transition option_done;
    }
    // Every option but the one-byte ones counts its own length.
    state option_done {
        verify(meta.curLen <= meta.optLeft, error.BadOptionLength);
        meta.optUsed = meta.optUsed + meta.curLen;
        meta.optLeft = meta.optLeft - meta.curLen;
        transition next_option;
    }
}

control ClampControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS_AND_BYTES) outcomes;

    // The MSS the port's path allows, for each IP version.
    action set_clamp(bit<16> mss4, bit<16> mss6) {
        meta.clamp = hdr.ipv6.isValid() ? mss6 : mss4;
    }
    action no_clamp() {
        meta.clamp = 0xffff;
    }
    table port_limits {
        key = { istd.input_port : exact @name("port"); }
        actions = { set_clamp; no_clamp; }
        const default_action = no_clamp();
        size = 512;
    }

    // Which segments are clamped: SYNs and SYN-ACKs, except BGP sessions
    // and segments whose options the parser could not read.
    action clamp() {}
    action exempt() {
        meta.clamp = 0xffff;
    }
    table clamp_policy {
        key = {
            hdr.tcp.flags             : ternary @name("flags");
            hdr.tcp.dstPort           : range   @name("dport");
            istd.parser_error == error.NoError : exact @name("parsed");
        }
        actions = { clamp; exempt; }
        const entries = {
            (_, 179 .. 179, true) : exempt();
            (TCP_SYN &&& TCP_SYN | TCP_ACK, _, true) : clamp();
            (TCP_SYN | TCP_ACK &&& 0x17, 1 .. 65535, true) : clamp();
        }
        const default_action = exempt();
    }

    // What the deparser takes out of the checksum and puts in for one
    // changed word; at an odd offset its bytes land in two words, which sums
    // the same as the swapped word.
    action note_change(out bit<16> oldWord, out bit<16> newWord,
                       bit<16> oldValue, bit<16> newValue, bit<1> odd) {
        oldWord = odd == 1 ? oldValue[7:0] ++ oldValue[15:8] : oldValue;
        newWord = odd == 1 ? newValue[7:0] ++ newValue[15:8] : newValue;
    }

    apply {
        if (!hdr.tcp.isValid()) {
            return;
        }
        port_limits.apply();
        clamp_policy.apply();
        if (meta.clamp == 0xffff) {
            outcomes.count(0);
            return;
        }
        if (meta.hasMss) {
            bit<16> mss = hdr.opts[meta.mssIdx].mss.value;
            if (mss > meta.clamp) {
                hdr.opts[meta.mssIdx].mss.value = meta.clamp;
                note_change(meta.mssOld, meta.mssNew, mss, meta.clamp, meta.mssOdd);
                outcomes.count(1);
            } else {
                outcomes.count(2);
            }
        } else {
            outcomes.count(3);
        }
        if (meta.hasWscale) {
            bit<8> shift = hdr.opts[meta.wscaleIdx].wscale.shift;
            if (shift > MAX_WSCALE) {
                hdr.opts[meta.wscaleIdx].wscale.shift = MAX_WSCALE;
                // A lone byte is the high half of its word at an even offset.
                note_change(meta.wscaleOld, meta.wscaleNew,
                            shift ++ 8w0, MAX_WSCALE ++ 8w0, meta.wscaleOdd);
            }
        }
    }
}

control ClampDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // Unchanged words cancel out; without TCP the result is not sent.
        ck.set_state(~hdr.tcp.checksum);
        ck.subtract({ meta.mssOld, meta.wscaleOld });
        ck.add({ meta.mssNew, meta.wscaleNew });
        hdr.tcp.checksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.opts);
        pkt.emit(hdr.tail);
    }
}

PNA_NIC(ClampParser(), ClampControl(), ClampDeparser()) main;
