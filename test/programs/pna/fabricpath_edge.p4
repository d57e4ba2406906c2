// A FabricPath-style (MAC-in-MAC with switch ids) edge and core node on the
// PNA NIC of a top-of-rack switch. Frames from classical Ethernet ports
// are looked up by their destination MAC: a local host gets the frame as
// it is, a host behind another switch gets it encapsulated (outer
// addresses carrying the switch ids and local ids, a tag with the
// forwarding tag and a hop limit), and unknown or multicast destinations
// go out on the broadcast tree. Frames from fabric ports addressed to this
// switch are decapsulated and sent to the local id's port; others are
// forwarded in transit, their hop limit lowered, over the equal-cost
// fabric links to the destination switch (an action selector over the
// inner flow).
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_FP = 0x8903;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<12> MY_SWITCH = 0x0a1;
const bit<10> FTAG_BROADCAST = 1;
const bit<6>  INITIAL_TTL = 32;

// The 48-bit hierarchical address of the outer header.
header fp_addr_t {
    bit<6>  endNodeLow;
    bit<1>  ul;
    bit<1>  ig;
    bit<2>  endNodeHigh;
    bit<1>  ood;
    bit<1>  rsvd;
    bit<12> switchId;
    bit<8>  subSwitchId;
    bit<16> lid;
}
header fp_tag_t { bit<16> etherType; bit<10> ftag; bit<6> ttl; }
header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_head_t {
    bit<8> verIhl; bit<8> tos; bit<16> totalLen; bit<32> idFrag;
    bit<8> ttl; bit<8> protocol; bit<16> csum; bit<32> src; bit<32> dst;
}

struct headers_t {
    fp_addr_t   fp_da;
    fp_addr_t   fp_sa;
    fp_tag_t    fp_tag;
    ethernet_t  eth;
    ipv4_head_t ipv4;
}

struct metadata_t {
    bool fabric_port;
}

parser InnerFrame(packet_in pkt, inout ethernet_t eth, inout ipv4_head_t ipv4) {
    state start {
        pkt.extract(eth);
        transition select(eth.etherType) {
            ETHERTYPE_IPV4: ipv4_state;
            default: accept;
        }
    }
    state ipv4_state { pkt.extract(ipv4); transition accept; }
}

parser FpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    InnerFrame() inner;
    state start {
        // The fabric ports are 16 to 31: there every frame is encapsulated.
        transition select((PortIdUint_t) istd.input_port) {
            32w16 &&& 32w0xfffffff0: fabric;
            default: classic;
        }
    }
    state fabric {
        meta.fabric_port = true;
        pkt.extract(hdr.fp_da);
        pkt.extract(hdr.fp_sa);
        transition select(pkt.lookahead<bit<16>>()) {
            ETHERTYPE_FP: tag;
            default: accept;
        }
    }
    state tag {
        pkt.extract(hdr.fp_tag);
        inner.apply(pkt, hdr.eth, hdr.ipv4);
        transition accept;
    }
    state classic {
        meta.fabric_port = false;
        inner.apply(pkt, hdr.eth, hdr.ipv4);
        transition accept;
    }
}

void set_address(inout fp_addr_t a, in bit<12> sw, in bit<16> lid) {
    a.setValid();
    a.endNodeLow = 0;
    a.ul = 1;
    a.ig = 0;
    a.endNodeHigh = 0;
    a.ood = 0;
    a.rsvd = 0;
    a.switchId = sw;
    a.subSwitchId = 0;
    a.lid = lid;
}

control FpControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 256, 8) fabric_links;
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS) dropped;

    action drop(bit<2> why) { dropped.count(why); drop_packet(); }
    action local(PortId_t p) { send_to_port(p); }
    action remote(bit<12> sw, bit<16> lid) {
        set_address(hdr.fp_da, sw, lid);
        set_address(hdr.fp_sa, MY_SWITCH, (bit<16>) (PortIdUint_t) istd.input_port);
        hdr.fp_tag.setValid();
        hdr.fp_tag.etherType = ETHERTYPE_FP;
        hdr.fp_tag.ftag = 0;
        hdr.fp_tag.ttl = INITIAL_TTL;
    }
    action flood() {
        remote(0xfff, 0xffff);
        hdr.fp_da.ig = 1;
        hdr.fp_tag.ftag = FTAG_BROADCAST;
    }
    table mac_table {
        key = { hdr.eth.dst: exact; }
        actions = { local; remote; flood; }
        const default_action = flood();
        size = 16384;
    }

    action fabric_link(PortId_t p) { send_to_port(p); }
    table switch_routes {
        key = {
            hdr.fp_da.switchId: exact;
            hdr.ipv4.src: selector;
            hdr.ipv4.dst: selector;
            hdr.eth.src: selector;
        }
        actions = { fabric_link; }
        pna_implementation = fabric_links;
        size = 4096;
    }

    action tree_port(PortId_t p) { send_to_port(p); }
    table ftag_trees {
        key = { hdr.fp_tag.ftag: exact; }
        actions = { tree_port; drop; }
        const default_action = drop(1);
        const entries = {
            FTAG_BROADCAST: tree_port((PortId_t) 32w16);
        }
    }

    action decap(PortId_t p) {
        hdr.fp_da.setInvalid();
        hdr.fp_sa.setInvalid();
        hdr.fp_tag.setInvalid();
        send_to_port(p);
    }
    table local_ids {
        key = { hdr.fp_da.lid: exact; }
        actions = { decap; drop; }
        const default_action = drop(2);
        size = 1024;
    }

    apply {
        if (istd.parser_error != error.NoError ||
            (meta.fabric_port && !hdr.fp_tag.isValid())) {
            drop(0);
            exit;
        }
        if (!meta.fabric_port) {
            mac_table.apply();
        } else if (hdr.fp_da.switchId == MY_SWITCH) {
            local_ids.apply();
            exit;
        } else if (hdr.fp_tag.ttl <= 1) {
            drop(3);
            exit;
        } else {
            hdr.fp_tag.ttl = hdr.fp_tag.ttl - 1;
        }
        if (hdr.fp_tag.isValid()) {
            if (hdr.fp_da.ig == 1) {
                ftag_trees.apply();
            } else {
                switch_routes.apply();
            }
        }
    }
}

control FpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.fp_da);
        pkt.emit(hdr.fp_sa);
        pkt.emit(hdr.fp_tag);
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(FpParser(), FpControl(), FpDeparser()) main;
