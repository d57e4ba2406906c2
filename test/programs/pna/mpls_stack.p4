// MPLS label switching on the PNA NIC with a header stack: up to four
// labels are parsed; the top label is swapped, popped or a new one pushed
// according to a label table, and the TTL of the top label decremented.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_MPLS = 0x8847;
const bit<16> ETHERTYPE_IPV4 = 0x0800;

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

struct headers_t {
    ethernet_t ethernet;
    mpls_t[4]  mpls;
}

struct metadata_t {
    bit<3> depth;
}

parser MplsParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.depth = 0;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_MPLS: parse_mpls;
            default: accept;
        }
    }
    state parse_mpls {
        pkt.extract(hdr.mpls.next);
        meta.depth = meta.depth + 1;
        transition select(hdr.mpls.last.bos) {
            1w0: parse_mpls;
            1w1: accept;
        }
    }
}

control MplsControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    action drop() {
        drop_packet();
    }
    action swap(bit<20> label, PortId_t port) {
        hdr.mpls[0].label = label;
        hdr.mpls[0].ttl = hdr.mpls[0].ttl - 1;
        send_to_port(port);
    }
    action pop(PortId_t port) {
        hdr.mpls.pop_front(1);
        if (!hdr.mpls[0].isValid()) {
            hdr.ethernet.etherType = ETHERTYPE_IPV4;
        }
        send_to_port(port);
    }
    action push(bit<20> label, PortId_t port) {
        bit<8> ttl = hdr.mpls[0].ttl;
        hdr.mpls.push_front(1);
        hdr.mpls[0].setValid();
        hdr.mpls[0].label = label;
        hdr.mpls[0].tc = 0;
        hdr.mpls[0].bos = 0;
        hdr.mpls[0].ttl = ttl - 1;
        send_to_port(port);
    }
    table labels {
        key = { hdr.mpls[0].label : exact; }
        actions = { swap; pop; push; drop; }
        const default_action = drop();
        size = 8192;
    }
    apply {
        if (!hdr.mpls[0].isValid() || hdr.mpls[0].ttl <= 1) {
            drop();
        } else {
            labels.apply();
        }
    }
}

control MplsDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.mpls);
    }
}

PNA_NIC(MplsParser(), MplsControl(), MplsDeparser()) main;
