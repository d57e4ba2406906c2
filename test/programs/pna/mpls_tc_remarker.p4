// Provider-edge treatment of labelled customer traffic: the label stack is
// parsed into a header stack, an explicit-null top label is popped (PHP
// with the QoS kept), the traffic class of the two outer labels is mapped
// from the customer's to the provider's values by one remap block used at
// each depth, and the top label's TTL is checked and decremented.
#include <core.p4>
#include <pna.p4>

#define MAX_LABELS 4

typedef bit<48> mac_t;
typedef bit<20> label_t;
@p4runtime_translation("example.org/CustomerId_t", 32)
type bit<16> CustomerId_t;

enum bit<16> ether_type_t {
    IPV4    = 0x0800,
    IPV6    = 0x86dd,
    MPLS_UC = 0x8847
}

header ethernet_t { mac_t dst; mac_t src; ether_type_t ether_type; }
header mpls_t { label_t label; bit<3> tc; bit<1> bos; bit<8> ttl; }

struct headers_t {
    ethernet_t          eth;
    mpls_t[MAX_LABELS]  mpls;
}

struct meta_t {
    CustomerId_t customer;
    bit<3>       depth;
    bool         expired;
}

const label_t IPV4_EXPLICIT_NULL = 0;
const label_t IPV6_EXPLICIT_NULL = 2;
const PortId_t CORE_PORT = (PortId_t) 1;
const PortId_t HOST_PORT = (PortId_t) 0;

parser LabelParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.ether_type) {
            ether_type_t.MPLS_UC: label;
            default: accept;
        }
    }
    state label {
        pkt.extract(hdr.mpls.next);
        transition select(hdr.mpls.last.bos) {
            1: accept;
            default: label;
        }
    }
}

bit<3> stack_depth(in mpls_t[MAX_LABELS] s) {
    bit<3> n = 0;
    if (s[0].isValid()) { n = n + 1; }
    if (s[1].isValid()) { n = n + 1; }
    if (s[2].isValid()) { n = n + 1; }
    if (s[3].isValid()) { n = n + 1; }
    return n;
}

// Returns whether the label may be forwarded, and decrements its TTL.
bool hop(inout mpls_t l) {
    if (l.ttl <= 1) {
        return false;
    }
    l.ttl = l.ttl - 1;
    return true;
}

control TcRemap(in CustomerId_t customer, inout mpls_t l)(bit<3> ceiling) {
    action set_tc(bit<3> tc) { l.tc = tc; }
    action cap() { l.tc = l.tc > ceiling ? ceiling : l.tc; }
    table remap {
        key = {
            customer : exact @name("customer");
            l.tc     : exact @name("tc");
        }
        actions = { set_tc; cap; }
        default_action = cap();
        size = 1024;
    }
    apply {
        if (l.isValid()) {
            remap.apply();
        }
    }
}

control RemarkControl(inout headers_t hdr, inout meta_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    TcRemap(5) outer;
    TcRemap(7) inner;
    Counter<bit<32>, bit<3>>(MAX_LABELS + 1, PNA_CounterType_t.PACKETS) depths;

    action customer_of(CustomerId_t c) { meta.customer = c; }
    table attachment {
        key = { istd.input_port : exact @name("port"); }
        actions = { customer_of; }
        default_action = customer_of((CustomerId_t) 0);
        size = 256;
    }

    apply {
        meta.depth = stack_depth(hdr.mpls);
        depths.count(meta.depth);
        send_to_port(CORE_PORT);
        if (meta.depth == 0) {
            send_to_port(HOST_PORT);
        } else {
            attachment.apply();
            if (hdr.mpls[0].label == IPV4_EXPLICIT_NULL || hdr.mpls[0].label == IPV6_EXPLICIT_NULL) {
                if (hdr.mpls[0].bos == 1) {
                    hdr.eth.ether_type = hdr.mpls[0].label == IPV4_EXPLICIT_NULL ?
                        ether_type_t.IPV4 : ether_type_t.IPV6;
                } else {
                    // The popped label's class and TTL go to the one below.
                    hdr.mpls[1].tc = hdr.mpls[0].tc;
                    hdr.mpls[1].ttl = hdr.mpls[0].ttl;
                }
                hdr.mpls.pop_front(1);
            }
            outer.apply(meta.customer, hdr.mpls[0]);
            inner.apply(meta.customer, hdr.mpls[1]);
            if (hdr.mpls[0].isValid()) {
                meta.expired = !hop(hdr.mpls[0]);
                if (meta.expired) {
                    send_to_port(HOST_PORT);
                }
            }
        }
    }
}

control RemarkDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.mpls);
    }
}

PNA_NIC(LabelParser(), RemarkControl(), RemarkDeparser()) main;
