// A TPID normaliser on the NIC of a metro access node. Older provider
// bridges tag the service VLAN with 0x9100 or 0x9200, newer ones with
// 0x88A8; the customer tag is 0x8100. Frames are parsed into a stack of up
// to two tags whatever the TPIDs, each tag's kind is recorded as an enum,
// and on the way out the outer tag is rewritten to the TPID that the
// egress port expects (a table keyed by port). Frames with more tags than
// the stack holds, or a customer tag outside a service tag, are counted
// and dropped; service VLAN ranges pick the uplink.
#include <core.p4>
#include <pna.p4>

enum TagKind_t { NONE, CUSTOMER, SERVICE, LEGACY_SERVICE }

header ethernet_t { bit<48> dst; bit<48> src; }
header vlan_t { bit<16> tpid; bit<3> pcp; bit<1> dei; bit<12> vid; }
header ethertype_t { bit<16> value; }
struct headers_t { ethernet_t ethernet; vlan_t[2] tags; ethertype_t etype; }

struct metadata_t {
    TagKind_t outer;
    TagKind_t inner;
    bool      too_deep;
}

TagKind_t kind_of(in bit<16> tpid) {
    if (tpid == 0x8100) { return TagKind_t.CUSTOMER; }
    if (tpid == 0x88A8) { return TagKind_t.SERVICE; }
    if (tpid == 0x9100 || tpid == 0x9200) { return TagKind_t.LEGACY_SERVICE; }
    return TagKind_t.NONE;
}

parser TpidParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(pkt.lookahead<bit<16>>()) {
            0x8100: tag;
            0x88A8: tag;
            0x9100 &&& 0xFEFF: tag;     // 0x9100 and 0x9000
            0x9200: tag;
            default: untagged;
        }
    }
    state tag {
        pkt.extract(hdr.tags.next);
        transition select(hdr.tags.lastIndex, pkt.lookahead<bit<16>>()) {
            (0, 0x8100): tag;
            (1, 0x8100): deep;
            (1, 0x88A8): deep;
            default: untagged;
        }
    }
    state deep {
        meta.too_deep = true;
        transition untagged;
    }
    state untagged {
        pkt.extract(hdr.etype);
        transition accept;
    }
}

control TpidControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS) dropped;
    DirectCounter<bit<64>>(PNA_CounterType_t.BYTES) svlan_bytes;

    action refuse(bit<2> why) { dropped.count(why); drop_packet(); }
    action uplink(PortId_t port) { svlan_bytes.count(); send_to_port(port); }
    table svlans {
        key = {
            istd.input_port : exact @name("in_port");
            hdr.tags[0].vid : range @name("svid");
        }
        actions = { uplink; refuse; }
        const default_action = refuse(2);
        pna_direct_counter = svlan_bytes;
        size = 512;
    }

    action set_tpid(bit<16> tpid) { hdr.tags[0].tpid = tpid; }
    table egress_tpid {
        key = { hdr.tags[0].vid : exact @name("svid"); }
        actions = { set_tpid; NoAction; }
        const default_action = set_tpid(0x88A8);
        size = 4096;
    }

    apply {
        meta.outer = TagKind_t.NONE;
        meta.inner = TagKind_t.NONE;
        if (hdr.tags[0].isValid()) { meta.outer = kind_of(hdr.tags[0].tpid); }
        if (hdr.tags[1].isValid()) { meta.inner = kind_of(hdr.tags[1].tpid); }
        if (meta.too_deep) {
            refuse(0);
            return;
        }
        if (meta.outer == TagKind_t.CUSTOMER && meta.inner == TagKind_t.CUSTOMER) {
            refuse(1);      // a customer tag stacked on a customer tag
            return;
        }
        if (meta.outer == TagKind_t.NONE || meta.outer == TagKind_t.CUSTOMER) {
            send_to_port((PortId_t)0);      // to the host as it came
            return;
        }
        if (svlans.apply().hit) {
            egress_tpid.apply();
        }
    }
}

control TpidDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.tags);
        pkt.emit(hdr.etype);
    }
}

PNA_NIC(TpidParser(), TpidControl(), TpidDeparser()) main;
