// Storm control on a NIC's ports: broadcast, multicast and unknown-unicast traffic is metered per input port and class, and excess is dropped or marked down.
// Frames are classed by their destination MAC (group bit, all-ones) and by
// a lookup of known unicast addresses. Each (port, class) pair has its own
// meter; per-port policy says, for each class, whether yellow traffic is
// dropped or only lowered to class of service 0. Frames under one or two
// VLAN tags are handled alike; the VLAN id selects the flooding vport.
// Known unicast is never metered but its entries' hits are metered by a
// direct meter, so the control plane can cap a single chatty host.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
const mac_t BROADCAST = 0xffffffffffff;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_QINQ = 0x88a8;

enum bit<2> StormClass_t {
    UNICAST   = 0,
    UNKNOWN   = 1,
    MULTICAST = 2,
    BROADCAST = 3
}

header ethernet_t {
    mac_t   dstAddr;
    mac_t   srcAddr;
    bit<16> etherType;
}

header vlan_tag_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> etherType;
}

struct headers_t {
    ethernet_t    ethernet;
    vlan_tag_t[2] tags;
}

struct metadata_t {
    StormClass_t cls;
    bit<12>      vid;
    bit<8>       port_index;
}

parser StormParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        meta.vid = 0;
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_tag;
            ETHERTYPE_QINQ: parse_tag;
            default: accept;
        }
    }
    state parse_tag {
        pkt.extract(hdr.tags.next);
        meta.vid = hdr.tags.last.vid;
        transition select(hdr.tags.last.etherType) {
            ETHERTYPE_VLAN: parse_tag;
            default: accept;
        }
    }
}

control StormControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Meter<bit<10>>(1024, PNA_MeterType_t.BYTES) storm;
    DirectMeter(PNA_MeterType_t.PACKETS) host_cap;
    PNA_MeterColor_t colour = PNA_MeterColor_t.GREEN;
    bit<4> drop_yellow = 0;

    action set_port(bit<8> index, bit<4> yellow_drops) {
        meta.port_index = index;
        drop_yellow = yellow_drops;
    }
    table port_policy {
        key = { istd.input_port : exact @name("port"); }
        actions = { set_port; }
        default_action = set_port(0, 4w0xf);
        size = 256;
    }

    action known_unicast(PortId_t port) {
        colour = host_cap.execute();
        send_to_port(port);
    }
    action unknown_unicast() {
        meta.cls = StormClass_t.UNKNOWN;
    }
    table unicast {
        key = {
            meta.vid             : exact @name("vid");
            hdr.ethernet.dstAddr : exact @name("mac");
        }
        actions = { known_unicast; @defaultonly unknown_unicast; }
        default_action = unknown_unicast();
        pna_direct_meter = host_cap;
        size = 16384;
    }

    action flood_to(PortId_t vport) { send_to_port(vport); }
    table flood {
        key = {
            meta.vid : exact @name("vid");
            meta.cls : exact @name("class");
        }
        actions = { flood_to; NoAction; }
        default_action = NoAction();
        size = 8192;
    }

    apply {
        port_policy.apply();
        if (hdr.ethernet.dstAddr == BROADCAST) {
            meta.cls = StormClass_t.BROADCAST;
        } else if (hdr.ethernet.dstAddr[40:40] == 1) {
            meta.cls = StormClass_t.MULTICAST;
        } else {
            meta.cls = StormClass_t.UNICAST;
            unicast.apply();
        }
        if (meta.cls != StormClass_t.UNICAST) {
            colour = storm.execute(meta.port_index ++ (bit<2>)meta.cls);
            flood.apply();
        }
        if (colour == PNA_MeterColor_t.RED) {
            drop_packet();
        } else if (colour == PNA_MeterColor_t.YELLOW) {
            // one policy bit per class, bit 0 for unicast
            bit<4> mask = 4w1 << (bit<2>)meta.cls;
            if ((drop_yellow & mask) != 0) {
                drop_packet();
            } else {
                ostd.class_of_service = (ClassOfService_t)8w0;
                if (hdr.tags[0].isValid()) {
                    hdr.tags[0].pcp = 0;
                }
            }
        }
    }
}

control StormDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.tags);
    }
}

PNA_NIC(StormParser(), StormControl(), StormDeparser()) main;
