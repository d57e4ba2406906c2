// An MPLS label-switching router on the PNA NIC: the parser walks the label
// stack, keeping the outermost label and its TTL as it passes them and the
// depth of the stack once it is read; the pipeline swaps, pops or pushes
// labels by the outermost one, and a packet whose last label is popped goes
// on as IPv4, its TTL taken from the label's.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_MPLS = 0x8847;
#define MAX_LABELS 4

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header mpls_t {
    bit<20> label;
    bit<3>  tc;
    bit<1>  bos;
    bit<8>  ttl;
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

struct headers_t {
    ethernet_t         ethernet;
    mpls_t[MAX_LABELS] mpls;
    ipv4_t             ipv4;
}

struct metadata_t {
    bit<20> topLabel;
    bit<8>  topTtl;
    bit<32> depth;
    bit<8>  newTtl;
}

parser LsrParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_MPLS: parse_top;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    // The outermost label is the last one extracted only until the next.
    state parse_top {
        pkt.extract(hdr.mpls.next);
        bit<20> top = hdr.mpls.last.label;
        bit<8> ttl = hdr.mpls.last.ttl;
        meta.topLabel = top;
        meta.topTtl = ttl;
        transition select(hdr.mpls.last.bos) {
            0: parse_more;
            1: parse_inner;
        }
    }
    state parse_more {
        pkt.extract(hdr.mpls.next);
        transition select(hdr.mpls.last.bos) {
            0: parse_more;
            1: parse_inner;
        }
    }
    state parse_inner {
        meta.depth = hdr.mpls.lastIndex + 1;
        transition select(pkt.lookahead<bit<4>>()) {
            4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
}

control LsrControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    action forward(bit<48> dmac, bit<48> smac, PortId_t port) {
        hdr.ethernet.dstAddr = dmac;
        hdr.ethernet.srcAddr = smac;
        send_to_port(port);
    }
    action swap(bit<20> label, bit<48> dmac, bit<48> smac, PortId_t port) {
        hdr.mpls[0].label = label;
        hdr.mpls[0].ttl = meta.newTtl;
        forward(dmac, smac, port);
    }
    action pop(bit<48> dmac, bit<48> smac, PortId_t port) {
        hdr.mpls.pop_front(1);
        forward(dmac, smac, port);
    }
    action push(bit<20> outer, bit<20> inner, bit<48> dmac, bit<48> smac, PortId_t port) {
        hdr.mpls[0].label = inner;
        hdr.mpls[0].ttl = meta.newTtl;
        hdr.mpls.push_front(1);
        hdr.mpls[0].setValid();
        hdr.mpls[0].label = outer;
        hdr.mpls[0].tc = hdr.mpls[1].tc;
        hdr.mpls[0].bos = 0;
        hdr.mpls[0].ttl = meta.newTtl;
        forward(dmac, smac, port);
    }
    action to_cpu() {
        send_to_port((PortId_t)0);
    }
    table labels {
        key = {
            meta.topLabel : exact @name("label");
            meta.depth    : range @name("depth");
        }
        actions = { swap; pop; push; to_cpu; }
        const default_action = to_cpu();
        size = 65536;
    }

    apply {
        if (!hdr.mpls[0].isValid()) {
            to_cpu();
            exit;
        }
        if (meta.topTtl <= 1) {
            to_cpu();
            exit;
        }
        meta.newTtl = meta.topTtl - 1;
        switch (labels.apply().action_run) {
            pop: {
                // The last label gone: the packet goes on as IPv4.
                if (!hdr.mpls[0].isValid()) {
                    hdr.ethernet.etherType = ETHERTYPE_IPV4;
                    if (hdr.ipv4.isValid()) {
                        hdr.ipv4.ttl = meta.newTtl;
                    }
                }
            }
            default: {}
        }
    }
}

control LsrDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        hdr.ipv4.hdrChecksum = 0;
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                 hdr.ipv4.totalLen, hdr.ipv4.identification,
                 hdr.ipv4.flags, hdr.ipv4.fragOffset,
                 hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                 hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.mpls);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(LsrParser(), LsrControl(), LsrDeparser()) main;
