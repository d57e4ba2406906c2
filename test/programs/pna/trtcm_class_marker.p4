// Two-rate three-colour marking per traffic class (RFC 2698 / RFC 2597):
// each class is metered in the direction the packet travels, and the
// colour picks the AF drop precedence written into the DSCP. Classes come
// from the VLAN priority or, for untagged packets, from the DSCP's class
// selector. One generic policer block is instantiated per direction.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
@p4runtime_translation("example.org/TrafficClass_t", 16)
type bit<4> TrafficClass_t;

enum bit<16> ether_type_t { VLAN = 0x8100, IPV4 = 0x0800 }

header ethernet_t { mac_t dst; mac_t src; ether_type_t ether_type; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; ether_type_t ether_type; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<6> dscp; bit<2> ecn; bit<16> total_len;
    bit<16> ident; bit<3> flags; bit<13> frag_offset;
    bit<8> ttl; bit<8> protocol; bit<16> checksum;
    bit<32> src; bit<32> dst;
}

struct headers_t {
    ethernet_t eth;
    vlan_t     vlan;
    ipv4_t     ipv4;
}

struct marking_t {
    TrafficClass_t   tc;
    bit<3>           af;     // AF class 1..4, 0: not an assured class
    PNA_MeterColor_t colour;
}

struct meta_t {
    marking_t mark;
    bit<8>    cell;
}

const marking_t BEST_EFFORT = { (TrafficClass_t) 0, 0, PNA_MeterColor_t.GREEN };

parser MarkerParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.ether_type) {
            ether_type_t.VLAN: vlan;
            ether_type_t.IPV4: ipv4;
            default: accept;
        }
    }
    state vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.ether_type) {
            ether_type_t.IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.version == 4, error.NoMatch);
        transition accept;
    }
}

// AFxy: x = class, y = drop precedence 1 (green), 2 (yellow), 3 (red).
bit<6> af_dscp(in bit<3> af, in PNA_MeterColor_t colour) {
    bit<2> precedence;
    switch (colour) {
        PNA_MeterColor_t.GREEN:  { precedence = 1; }
        PNA_MeterColor_t.YELLOW: { precedence = 2; }
        default:                 { precedence = 3; }
    }
    return af ++ precedence ++ 1w0;
}

// The worse of two colours: RED < YELLOW < GREEN in the meter's order.
void worsen(inout PNA_MeterColor_t colour, in PNA_MeterColor_t other) {
    if (other == PNA_MeterColor_t.RED ||
        (other == PNA_MeterColor_t.YELLOW && colour == PNA_MeterColor_t.GREEN)) {
        colour = other;
    }
}

control ClassPolicer(in TrafficClass_t tc, inout PNA_MeterColor_t colour)(bit<32> classes) {
    Meter<bit<4>>(classes, PNA_MeterType_t.BYTES) rate;
    Counter<bit<32>, bit<4>>(classes, PNA_CounterType_t.PACKETS_AND_BYTES) seen;
    apply {
        seen.count((bit<4>) tc);
        worsen(colour, rate.execute((bit<4>) tc));
    }
}

control MarkerControl(inout headers_t hdr, inout meta_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    ClassPolicer(16) to_net;
    ClassPolicer(16) to_host;
    DirectMeter(PNA_MeterType_t.PACKETS) vlan_rate;

    action classify(TrafficClass_t tc, bit<3> af) {
        meta.mark.tc = tc;
        meta.mark.af = af;
    }
    action best_effort() {
        meta.mark = BEST_EFFORT;
    }
    table pcp_class {
        key = { hdr.vlan.pcp : exact @name("pcp"); }
        actions = { classify; best_effort; }
        const default_action = best_effort();
        const entries = {
            1 : classify((TrafficClass_t) 1, 1);
            2 : classify((TrafficClass_t) 2, 2);
            3 : classify((TrafficClass_t) 3, 3);
            4 : classify((TrafficClass_t) 4, 4);
            5 : classify((TrafficClass_t) 5, 0);
        }
    }
    table dscp_class {
        key = { hdr.ipv4.dscp : ternary @name("dscp"); }
        actions = { classify; best_effort; }
        const default_action = best_effort();
        const entries = {
            46                  : classify((TrafficClass_t) 5, 0);
            6w0b001000 &&& 0x38 : classify((TrafficClass_t) 1, 1);
            6w0b010000 &&& 0x38 : classify((TrafficClass_t) 2, 2);
            6w0b011000 &&& 0x38 : classify((TrafficClass_t) 3, 3);
            6w0b100000 &&& 0x38 : classify((TrafficClass_t) 4, 4);
        }
    }

    action vlan_policed() { meta.mark.colour = vlan_rate.execute(); }
    table vlan_policy {
        key = { hdr.vlan.vid : exact @name("vid"); }
        actions = { vlan_policed; NoAction; }
        default_action = NoAction();
        pna_direct_meter = vlan_rate;
        size = 4096;
    }

    apply {
        meta.mark.colour = PNA_MeterColor_t.GREEN;
        if (hdr.vlan.isValid()) {
            pcp_class.apply();
            vlan_policy.apply();
        } else if (hdr.ipv4.isValid()) {
            dscp_class.apply();
        }
        if (istd.input_port == (PortId_t) 0) {
            to_net.apply(meta.mark.tc, meta.mark.colour);
        } else {
            to_host.apply(meta.mark.tc, meta.mark.colour);
        }
        if (hdr.ipv4.isValid() && meta.mark.af != 0) {
            hdr.ipv4.dscp = af_dscp(meta.mark.af, meta.mark.colour);
        }
        if (hdr.vlan.isValid()) {
            hdr.vlan.dei = meta.mark.colour == PNA_MeterColor_t.GREEN ? 1w0 : 1w1;
        }
        ostd.class_of_service = (ClassOfService_t) (bit<8>) (bit<4>) meta.mark.tc;
        send_to_port(istd.input_port == (PortId_t) 0 ? (PortId_t) 1 : (PortId_t) 0);
    }
}

control MarkerDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // An invalid header is not emitted, so its sum is never seen.
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                 hdr.ipv4.total_len, hdr.ipv4.ident, hdr.ipv4.flags,
                 hdr.ipv4.frag_offset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                 hdr.ipv4.src, hdr.ipv4.dst });
        hdr.ipv4.checksum = ck.get();
        pkt.emit(hdr.eth);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(MarkerParser(), MarkerControl(), MarkerDeparser()) main;
