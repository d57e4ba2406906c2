// An MPLS label edge NIC with pseudowire termination and control-word
// sequencing.
//
// The parser reads up to four MPLS labels into a header stack and then looks
// at the first nibble after the bottom of stack: 4 or 6 is an IP payload,
// 0 is a pseudowire control word followed by the customer's Ethernet frame.
// The top label selects what to do: swap it (the TTL decremented), pop it
// and forward the IP packet (TTL propagated in the uniform model, or left as
// it was in the pipe model), or terminate a pseudowire and hand the inner
// frame to an attachment-circuit port. A pseudowire with sequencing enabled
// checks the control word's sequence number against a per-pseudowire
// register (RFC 4385: 0 means "not sequenced", the numbers wrap from 65535
// to 1) and counts out-of-order frames, which go to the host instead.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
typedef bit<20> Label_t;
typedef bit<12> PwId_t;

const bit<16> ETHERTYPE_MPLS = 0x8847;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const PortId_t HOST_VPORT = (PortId_t) 32w0x100;

error { LabelStackTooDeep }

header ethernet_t { mac_t dst; mac_t src; bit<16> etherType; }
header mpls_t { Label_t label; bit<3> tc; bit<1> bos; bit<8> ttl; }
header pw_cw_t {
    bit<4>  zero;
    bit<4>  flags;
    bit<2>  frg;
    bit<6>  len;
    bit<16> seq;
}
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    bit<32> src; bit<32> dst;
}
header ipv6_t {
    bit<4> version; bit<8> trafficClass; bit<20> flowLabel;
    bit<16> payloadLen; bit<8> nextHdr; bit<8> hopLimit;
    bit<128> src; bit<128> dst;
}

struct headers_t {
    ethernet_t eth;
    mpls_t[4]  mpls;
    pw_cw_t    cw;
    ethernet_t inner_eth;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
}

struct meta_t {
    bit<8>  labels;
    bit<16> cw_seq;
}

parser MplsParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.labels = 0;
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_MPLS: parse_mpls;
            default: accept;
        }
    }
    state parse_mpls {
        verify(meta.labels < 4, error.LabelStackTooDeep);
        pkt.extract(hdr.mpls.next);
        meta.labels = meta.labels + 1;
        transition select(hdr.mpls.last.bos) {
            0: parse_mpls;
            1: after_stack;
        }
    }
    state after_stack {
        transition select(pkt.lookahead<bit<4>>()) {
            0: parse_cw;
            4: parse_ipv4;
            6: parse_ipv6;
            default: accept;
        }
    }
    state parse_cw {
        pkt.extract(hdr.cw);
        pkt.extract(hdr.inner_eth);
        transition accept;
    }
    state parse_ipv4 { pkt.extract(hdr.ipv4); transition accept; }
    state parse_ipv6 { pkt.extract(hdr.ipv6); transition accept; }
}

// The sequence number that follows `last` (RFC 4385 skips 0).
bit<16> next_seq(in bit<16> last) {
    return last == 0xffff ? 16w1 : last + 1;
}

control MplsControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) label_hits;
    Register<bit<16>, PwId_t>(4096) last_seq;
    Counter<bit<32>, PwId_t>(4096, PNA_CounterType_t.PACKETS) out_of_order;

    PwId_t pw = 0;
    bool sequenced = false;

    action to_host() { send_to_port(HOST_VPORT); }

    action swap(Label_t label, PortId_t port, mac_t dmac, mac_t smac) {
        hdr.mpls[0].label = label;
        hdr.mpls[0].ttl = hdr.mpls[0].ttl - 1;
        hdr.eth.dst = dmac;
        hdr.eth.src = smac;
        send_to_port(port);
    }

    action pop_ip(bit<1> uniform, PortId_t port, mac_t dmac, mac_t smac) {
        bit<8> ttl = hdr.mpls[0].ttl - 1;
        if (hdr.ipv4.isValid()) {
            hdr.eth.etherType = ETHERTYPE_IPV4;
            hdr.ipv4.ttl = uniform == 1 ? ttl : hdr.ipv4.ttl - 1;
        } else {
            hdr.eth.etherType = 0x86dd;
            hdr.ipv6.hopLimit = uniform == 1 ? ttl : hdr.ipv6.hopLimit - 1;
        }
        hdr.mpls.pop_front(1);
        hdr.eth.dst = dmac;
        hdr.eth.src = smac;
        send_to_port(port);
    }

    action terminate_pw(PwId_t pw_id, bit<1> seq_enabled, PortId_t ac_port) {
        pw = pw_id;
        sequenced = seq_enabled == 1;
        meta.cw_seq = hdr.cw.seq;
        hdr.eth.setInvalid();
        hdr.mpls.pop_front(4);
        hdr.cw.setInvalid();
        send_to_port(ac_port);
    }

    table labels {
        key = {
            hdr.mpls[0].label : exact;
            hdr.mpls[0].bos   : ternary;
        }
        actions = { swap; pop_ip; terminate_pw; to_host; }
        const default_action = to_host();
        pna_direct_counter = label_hits;
        size = 16384;
    }

    apply {
        if (!hdr.mpls[0].isValid() || istd.parser_error != error.NoError ||
            hdr.mpls[0].ttl <= 1) {
            to_host();
            exit;
        }
        switch (labels.apply().action_run) {
            pop_ip: {
                // Only an IP payload can follow a popped bottom label.
                if (!hdr.ipv4.isValid() && !hdr.ipv6.isValid()) {
                    to_host();
                }
            }
            terminate_pw: {
                if (!hdr.inner_eth.isValid()) {
                    to_host();
                    exit;
                }
                if (sequenced && meta.cw_seq != 0) {
                    bit<16> last = last_seq.read(pw);
                    if (last != 0 && meta.cw_seq != next_seq(last)) {
                        out_of_order.count(pw);
                        to_host();
                    }
                    last_seq.write(pw, meta.cw_seq);
                }
            }
            default: { }
        }
    }
}

control MplsDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4_ck;
    apply {
        ipv4_ck.clear();
        ipv4_ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                      hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                      hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst });
        hdr.ipv4.hdrChecksum = ipv4_ck.get();
        pkt.emit(hdr.eth);
        pkt.emit(hdr.mpls);
        pkt.emit(hdr.cw);
        pkt.emit(hdr.inner_eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
    }
}

PNA_NIC(MplsParser(), MplsControl(), MplsDeparser()) main;
