// An MPLS label switch router that swaps, pushes and pops labels on a parsed label stack and handles PHP to IPv4.
#include <core.p4>
#include <pna.p4>

const bit<16> ETH_IPV4 = 0x0800;
const bit<16> ETH_MPLS = 0x8847;
#define MAX_LABELS 4

typedef bit<20> label_t;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header mpls_t { label_t label; bit<3> tc; bit<1> bos; bit<8> ttl; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> diffserv; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    bit<32> srcAddr; bit<32> dstAddr;
}

struct headers_t {
    ethernet_t          eth;
    mpls_t[MAX_LABELS]  mpls;
    ipv4_t              ipv4;
}

struct meta_t {
    label_t topLabel;
    bit<8>  topTtl;
    bit<3>  depth;
    bool    popToIp;
}

error { LabelStackTooDeep }

parser LsrParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETH_MPLS: parse_mpls;
            ETH_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_mpls {
        pkt.extract(hdr.mpls.next);
        meta.depth = meta.depth + 1;
        transition select(hdr.mpls.last.bos) {
            0: parse_mpls;
            1: after_mpls;
        }
    }
    state after_mpls {
        meta.topLabel = hdr.mpls[0].label;
        meta.topTtl = hdr.mpls[0].ttl;
        transition select(pkt.lookahead<bit<4>>()) {
            4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 { pkt.extract(hdr.ipv4); transition accept; }
}

control LsrControl(inout headers_t hdr, inout meta_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) ilm_stats;

    action forward(PortId_t port, bit<48> dmac) {
        hdr.eth.src = hdr.eth.dst;
        hdr.eth.dst = dmac;
        send_to_port(port);
    }

    action swap(label_t out_label) {
        hdr.mpls[0].label = out_label;
        hdr.mpls[0].ttl = meta.topTtl - 1;
        ilm_stats.count();
    }
    action swap_push(label_t out_label, label_t tunnel_label) {
        hdr.mpls.push_front(1);
        hdr.mpls[0].setValid();
        hdr.mpls[1].label = out_label;
        hdr.mpls[1].ttl = meta.topTtl - 1;
        hdr.mpls[0].label = tunnel_label;
        hdr.mpls[0].tc = hdr.mpls[1].tc;
        hdr.mpls[0].bos = 0;
        hdr.mpls[0].ttl = meta.topTtl - 1;
        ilm_stats.count();
    }
    action pop() {
        hdr.mpls[1].ttl = meta.topTtl - 1;
        hdr.mpls.pop_front(1);
        ilm_stats.count();
    }
    action pop_php() {
        meta.popToIp = true;
        hdr.mpls.pop_front(1);
        ilm_stats.count();
    }
    action ilm_miss() { send_to_port((PortId_t) 0); exit; }

    table ilm {
        key = {
            meta.topLabel : exact @name("label");
            hdr.mpls[1].isValid() : exact @name("inner_present");
        }
        actions = { swap; swap_push; pop; pop_php; @defaultonly ilm_miss; }
        const default_action = ilm_miss();
        pna_direct_counter = ilm_stats;
        size = 16384;
    }

    table adjacency {
        key = { hdr.mpls[0].label : ternary @name("out_label"); hdr.ipv4.dstAddr : ternary @name("dst"); }
        actions = { forward; NoAction; }
        size = 512;
    }

    apply {
        if (hdr.mpls[0].isValid()) {
            if (meta.topTtl <= 1) {
                ilm_miss();
            }
            switch (ilm.apply().action_run) {
                pop_php: {
                    hdr.eth.etherType = ETH_IPV4;
                    hdr.ipv4.ttl = meta.topTtl - 1;
                }
                swap_push: { }
                default: { }
            }
        }
        adjacency.apply();
    }
}

control LsrDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.totalLen,
                hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.eth);
        pkt.emit(hdr.mpls);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(LsrParser(), LsrControl(), LsrDeparser()) main;
