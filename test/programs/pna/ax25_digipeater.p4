// An AX.25 digipeater for packet radio frames carried over Ethernet in
// the BPQ encapsulation (EtherType 0x08ff, a little-endian length, then
// the frame). The parser reads the destination and source addresses and
// the digipeater path, up to eight addresses, into a header stack until
// an address has the extension bit set, and notes the first one that has
// not been repeated yet. The station repeats a frame when that address is
// its own call sign, or a WIDEn-N alias with hops left: its own call gets
// the has-been-repeated bit; an alias has its hop count lowered, and the
// bit set when no hop is left. Sources the operator has blocked (a ternary
// table, so that whole SSID ranges can go) are not repeated, and frames of
// other protocols pass to the host port.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_BPQ = 0x08ff;
#define MAX_DIGIS 8

const PortId_t RADIO_PORT = (PortId_t) 32w1;
const PortId_t HOST_PORT = (PortId_t) 32w0;

// "WIDE" as AX.25 sends it: each character shifted left by one.
const bit<48> CALL_WIDE1 = 0xae92888a6240;  // "WIDE1 "
const bit<48> CALL_WIDE2 = 0xae92888a6440;  // "WIDE2 "

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header bpq_t {
    bit<16> lengthLe;
}

header ax25_addr_t {
    bit<48> call;
    bit<1>  hBit;       // has been repeated (command/response in dst/src)
    bit<2>  reserved;
    bit<4>  ssid;
    bit<1>  last;       // extension bit: the last address of the header
}

header ax25_ctrl_t {
    bit<8> ctl;
    bit<8> pid;
}

struct headers_t {
    ethernet_t             ethernet;
    bpq_t                  bpq;
    ax25_addr_t            dst;
    ax25_addr_t            src;
    ax25_addr_t[MAX_DIGIS] digis;
    ax25_ctrl_t            ctrl;
}

struct metadata_t {
    bit<4>  digiCount;
    bit<4>  nextDigi;     // first address not repeated yet
    bool    hasNext;
    bit<48> nextCall;
    bit<4>  nextSsid;
}

parser Ax25Parser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_BPQ: parse_bpq;
            default: accept;
        }
    }
    state parse_bpq {
        pkt.extract(hdr.bpq);
        pkt.extract(hdr.dst);
        pkt.extract(hdr.src);
        transition select(hdr.src.last) {
            1: parse_ctrl;
            default: parse_digi;
        }
    }
    state parse_digi {
        pkt.extract(hdr.digis.next);
        transition select(hdr.digis.last.hBit, meta.hasNext) {
            (0, false): note_next;
            default: after_digi;
        }
    }
    state note_next {
        meta.hasNext = true;
        meta.nextDigi = meta.digiCount;
        meta.nextCall = hdr.digis.last.call;
        meta.nextSsid = hdr.digis.last.ssid;
        transition after_digi;
    }
    state after_digi {
        meta.digiCount = meta.digiCount + 1;
        transition select(hdr.digis.last.last) {
            1: parse_ctrl;
            default: parse_digi;
        }
    }
    state parse_ctrl {
        pkt.extract(hdr.ctrl);
        transition accept;
    }
}

control Ax25Control(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    bool repeat = false;

    action blocked() {
        repeat = false;
    }
    table blocked_sources {
        key = {
            hdr.src.call : ternary;
            hdr.src.ssid : ternary;
        }
        actions = { blocked; NoAction; }
        default_action = NoAction;
        size = 256;
    }

    action own_call() {
        hdr.digis[meta.nextDigi].hBit = 1;
        repeat = true;
    }
    action alias_hop() {
        bit<4> left = meta.nextSsid - 1;
        hdr.digis[meta.nextDigi].ssid = left;
        hdr.digis[meta.nextDigi].hBit = (bit<1>) (left == 0);
        repeat = true;
    }
    table path_match {
        key = {
            meta.nextCall : exact;
            meta.nextSsid : ternary;
        }
        actions = { own_call; alias_hop; NoAction; }
        const entries = {
            // WIDEn-N with N = 0 is used up: not repeated.
            (CALL_WIDE1, 0) : NoAction();
            (CALL_WIDE2, 0) : NoAction();
            (CALL_WIDE1, _) : alias_hop();
            (CALL_WIDE2, _) : alias_hop();
        }
        default_action = NoAction;
        size = 16;
    }

    // The station's own call signs come from the controller.
    table own_calls {
        key = {
            meta.nextCall : exact;
            meta.nextSsid : exact;
        }
        actions = { own_call; NoAction; }
        default_action = NoAction;
        size = 8;
    }

    apply {
        if (!hdr.bpq.isValid() || !hdr.ctrl.isValid()) {
            send_to_port(HOST_PORT);
            return;
        }
        if (meta.hasNext) {
            if (!own_calls.apply().hit) {
                path_match.apply();
            }
            blocked_sources.apply();
        }
        send_to_port(repeat ? RADIO_PORT : HOST_PORT);
    }
}

control Ax25Deparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.bpq);
        pkt.emit(hdr.dst);
        pkt.emit(hdr.src);
        pkt.emit(hdr.digis);
        pkt.emit(hdr.ctrl);
    }
}

PNA_NIC(Ax25Parser(), Ax25Control(), Ax25Deparser()) main;
