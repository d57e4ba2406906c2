// A provider bridge (QinQ) on the PNA NIC. Customer-facing ports carry
// untagged or C-tagged frames; a service tag is pushed on entry, chosen by
// the port and the customer VLAN (ranges of C-VLANs may share a service).
// Provider-facing ports carry S-tagged frames, whose service VLAN is
// checked against the port. Frames are bridged per service VLAN; unknown
// source addresses are reported to the controller as learning hints.
// On the way out each (port, service) pair says how the tags leave: the
// S-tag popped towards a customer, rewritten to another service VLAN
// towards a neighbour provider, or both tags rewritten at once. Each
// service VLAN is policed by a meter.
#include <core.p4>
#include <pna.p4>

const bit<16> TPID_CTAG = 0x8100;
const bit<16> TPID_STAG = 0x88a8;
const bit<16> TPID_STAG_OLD = 0x9100;
const bit<16> ETHERTYPE_IPV4 = 0x0800;

const bit<2> PORT_CUSTOMER = 1;
const bit<2> PORT_PROVIDER = 2;

// Flooding is done by the controller's replication service.
const PortId_t FLOOD_PORT = (PortId_t) 0x200;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

// One VLAN tag as it follows the addresses: its priority, drop eligibility
// and VLAN id, then the type of what comes after it.
header vlan_tag_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> etherType;
}

header ipv4_head_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
}

struct headers_t {
    ethernet_t    ethernet;
    vlan_tag_t[2] tags;
    ipv4_head_t   ipv4;
}

struct learn_hint_t {
    bit<48>  srcAddr;
    bit<12>  svid;
    PortId_t port;
    bit<2>   portKind;
    bit<1>   moved;
}

struct metadata_t {
    bit<2>           portKind;
    bit<12>          svid;
    bit<12>          cvid;
    bit<3>           pcp;
    bit<16>          innerType;
    bool             learnt;
    bool             moved;
    PortId_t         outPort;
    PNA_MeterColor_t color;
}

parser BridgeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        meta.innerType = hdr.ethernet.etherType;
        transition select(hdr.ethernet.etherType) {
            TPID_STAG: parse_tag;
            TPID_STAG_OLD: parse_tag;
            TPID_CTAG: parse_tag;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_tag {
        pkt.extract(hdr.tags.next);
        meta.innerType = hdr.tags.last.etherType;
        transition select(hdr.tags.last.etherType) {
            TPID_CTAG: parse_tag;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
}

control BridgeControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Digest<learn_hint_t>() learn_hints;
    Meter<bit<12>>(4096, PNA_MeterType_t.BYTES) service_rate;

    // --- Port kinds -------------------------------------------------------------
    action customer_port() {
        meta.portKind = PORT_CUSTOMER;
    }
    action provider_port() {
        meta.portKind = PORT_PROVIDER;
    }
    table ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { customer_port; provider_port; @defaultonly NoAction; }
        const default_action = NoAction();
        size = 512;
    }

    // --- Customer side: choose the service --------------------------------------
    action push_service(bit<12> svid, bit<3> pcp, bit<1> dei) {
        hdr.tags.push_front(1);
        hdr.tags[0].setValid();
        hdr.tags[0].pcp = pcp;
        hdr.tags[0].dei = dei;
        hdr.tags[0].vid = svid;
        hdr.tags[0].etherType = hdr.ethernet.etherType;
        hdr.ethernet.etherType = TPID_STAG;
        meta.svid = svid;
        meta.pcp = pcp;
    }
    // The customer's tag is replaced by the service tag (port-based service,
    // customer VLANs translated away).
    action replace_with_service(bit<12> svid, bit<3> pcp) {
        hdr.tags[0].vid = svid;
        hdr.tags[0].pcp = pcp;
        hdr.ethernet.etherType = TPID_STAG;
        meta.svid = svid;
        meta.pcp = pcp;
    }
    action reject_customer() {
        drop_packet();
        exit;
    }
    table customer_services {
        key = {
            istd.input_port      : exact @name("port");
            hdr.tags[0].isValid() : exact @name("tagged");
            meta.cvid            : range @name("cvid");
            hdr.tags[0].pcp      : ternary @name("pcp");
        }
        actions = { push_service; replace_with_service; reject_customer; }
        default_action = reject_customer();
        size = 4096;
        entries = {
            // Untagged frames on the management port join service 4000.
            priority = 100: ((PortId_t) 1, false, 12w0 .. 12w0, _) : push_service(4000, 7, 0);
            priority = 90: ((PortId_t) 1, true, 12w1 .. 12w99, 3w5 &&& 3w7) : push_service(4001, 5, 0);
            priority = 80: ((PortId_t) 1, true, 12w1 .. 12w99, _) : push_service(4001, 0, 1);
            priority = 70: ((PortId_t) 1, true, 12w100 .. 12w4094, _) : replace_with_service(4002, 0);
        }
    }

    // --- Provider side: check the service ---------------------------------------
    action accept_service(bit<3> pcp_override, bit<1> override) {
        meta.svid = hdr.tags[0].vid;
        meta.pcp = override == 1 ? pcp_override : hdr.tags[0].pcp;
    }
    action reject_service() {
        drop_packet();
        exit;
    }
    table provider_services {
        key = {
            istd.input_port   : exact @name("port");
            hdr.tags[0].vid   : exact @name("svid");
        }
        actions = { accept_service; reject_service; }
        default_action = reject_service();
        size = 8192;
    }

    // --- Bridging ---------------------------------------------------------------
    action source_known(PortId_t port) {
        meta.learnt = true;
        meta.moved = port != istd.input_port;
    }
    action source_unknown() {
        meta.learnt = false;
        meta.moved = false;
    }
    table sources {
        key = {
            meta.svid            : exact @name("svid");
            hdr.ethernet.srcAddr : exact @name("src");
        }
        actions = { source_known; source_unknown; }
        const default_action = source_unknown();
        size = 65536;
    }
    action forward(PortId_t port) {
        meta.outPort = port;
    }
    action flood() {
        meta.outPort = FLOOD_PORT;
    }
    table destinations {
        key = {
            meta.svid            : exact @name("svid");
            hdr.ethernet.dstAddr : exact @name("dst");
        }
        actions = { forward; flood; }
        const default_action = flood();
        size = 65536;
    }

    // --- Egress tag treatment -------------------------------------------------
    action pop_service() {
        hdr.ethernet.etherType = hdr.tags[0].etherType;
        hdr.tags.pop_front(1);
    }
    action rewrite_service(bit<12> svid) {
        hdr.tags[0].vid = svid;
    }
    action rewrite_both(bit<12> svid, bit<12> cvid, bit<3> cpcp) {
        hdr.tags[0].vid = svid;
        hdr.tags[1].vid = cvid;
        hdr.tags[1].pcp = cpcp;
    }
    action keep_tags() {
    }
    table egress_tags {
        key = {
            meta.outPort : exact @name("port");
            meta.svid    : exact @name("svid");
        }
        actions = { pop_service; rewrite_service; rewrite_both; keep_tags; }
        default_action = keep_tags();
        size = 16384;
    }

    apply {
        ports.apply();
        if (hdr.tags[0].isValid()) {
            meta.cvid = hdr.tags[0].vid;
        }
        if (meta.portKind == PORT_CUSTOMER) {
            if (hdr.ethernet.etherType == TPID_STAG || hdr.ethernet.etherType == TPID_STAG_OLD) {
                // A customer may not send service tags.
                drop_packet();
                exit;
            }
            customer_services.apply();
        } else if (meta.portKind == PORT_PROVIDER) {
            if (!hdr.tags[0].isValid() || hdr.ethernet.etherType == TPID_CTAG) {
                drop_packet();
                exit;
            }
            provider_services.apply();
            if (hdr.tags[1].isValid()) {
                meta.cvid = hdr.tags[1].vid;
            }
        } else {
            drop_packet();
            exit;
        }

        meta.color = service_rate.execute(meta.svid);
        if (meta.color == PNA_MeterColor_t.RED) {
            drop_packet();
            exit;
        } else if (meta.color == PNA_MeterColor_t.YELLOW && hdr.tags[0].isValid()) {
            hdr.tags[0].dei = 1;
        }

        switch (sources.apply().action_run) {
            source_unknown: {
                learn_hints.pack({ hdr.ethernet.srcAddr, meta.svid, istd.input_port,
                                   meta.portKind, 0 });
            }
            source_known: {
                if (meta.moved) {
                    learn_hints.pack({ hdr.ethernet.srcAddr, meta.svid, istd.input_port,
                                       meta.portKind, 1 });
                }
            }
        }

        if (destinations.apply().hit) {
            if (meta.outPort == istd.input_port) {
                // Never back out of the port it came in on.
                drop_packet();
                exit;
            }
            switch (egress_tags.apply().action_run) {
                pop_service: {
                    if (hdr.ipv4.isValid() && !hdr.tags[0].isValid()) {
                        // Untagged towards the customer: the service's priority
                        // is carried on in the class of service only.
                        ostd.class_of_service = (ClassOfService_t) (bit<8>) meta.pcp;
                    }
                }
                default: {
                }
            }
        }
        send_to_port(meta.outPort);
    }
}

control BridgeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.tags);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(BridgeParser(), BridgeControl(), BridgeDeparser()) main;
