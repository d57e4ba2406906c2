// A bridge with port security on the PNA NIC. The same address check runs
// twice, as two instances of one control: on the source address (is this
// station allowed on this port?) and on the destination (may the port
// reach it?), each with its own table, hit counter and register of the
// last port seen. Unknown sources are reported to the controller, and
// each port may learn only so many of them (a register counts them).
// Broadcast and multicast floods are policed per port by a table with a
// direct meter. Known destinations leave on a link aggregation group: an
// action selector picks the member link from the addresses and the
// EtherType, weighted by the controller.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> LEARN_LIMIT = 64;
// The host port of the controller's flooding service.
const PortId_t FLOOD_PORT = (PortId_t) 0x100;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> etherType;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
}

struct station_t {
    bit<48>  addr;
    bit<12>  vid;
    PortId_t port;
}

struct metadata_t {
    bit<12>          vid;
    bit<1>           srcAllowed;
    bit<1>           dstAllowed;
    bool             srcKnown;
    PNA_MeterColor_t floodColor;
    bool             flood;
}

parser BridgeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        meta.vid = 1;
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.vid = hdr.vlan.vid;
        transition accept;
    }
}

// Whether a station (an address on a VLAN) may be on a port; the last port
// it was seen on is kept per hash bucket of the address.
control StationCheck(in bit<48> addr, in bit<12> vid, in PortId_t port,
                     out bit<1> allowed, out bool known) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) checks;
    Register<bit<32>, bit<10>>(1024) last_port;

    // A station pinned to a port has an entry with that port; one that may
    // move has the port wildcarded.
    action permit() {
        allowed = 1;
        known = true;
        last_port.write(addr[9:0], (bit<32>)port);
    }
    action refuse() {
        allowed = 0;
        known = true;
    }
    action unknown() {
        allowed = 1;
        known = false;
    }
    table stations {
        key = {
            vid  : exact @name("vid");
            addr : exact @name("addr");
            port : optional @name("port");
        }
        actions = { permit; refuse; unknown; }
        const default_action = unknown();
        pna_direct_counter = checks;
        size = 16384;
    }
    apply {
        stations.apply();
    }
}

control BridgeControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    StationCheck() source_check;
    StationCheck() destination_check;
    Register<bit<16>, bit<8>>(256) learnt_per_port;
    Digest<station_t>() new_station;
    DirectMeter(PNA_MeterType_t.PACKETS) flood_rate;
    ActionSelector(PNA_HashAlgorithm_t.CRC16, 1024, 10) lag_members;

    // --- Floods ------------------------------------------------------------
    action police_flood() {
        meta.flood = true;
        meta.floodColor = flood_rate.execute();
    }
    action no_flood() {
        meta.flood = false;
    }
    table floods {
        key = {
            istd.input_port      : exact @name("port");
            hdr.ethernet.dstAddr : ternary @name("dst");
        }
        actions = { police_flood; no_flood; }
        const default_action = no_flood();
        pna_direct_meter = flood_rate;
        size = 512;
    }

    // --- Forwarding ----------------------------------------------------------
    action to_link(PortId_t link) {
        send_to_port(link);
    }
    action flood_to(PortId_t group_port) {
        send_to_port(group_port);
    }
    table forwarding {
        key = {
            meta.vid             : exact @name("vid");
            hdr.ethernet.dstAddr : exact @name("dst");
            hdr.ethernet.srcAddr : selector;
            hdr.ethernet.dstAddr : selector;
            hdr.ethernet.etherType : selector;
        }
        actions = { to_link; flood_to; }
        pna_implementation = lag_members;
        size = 8192;
    }

    apply {
        source_check.apply(hdr.ethernet.srcAddr, meta.vid, istd.input_port,
                           meta.srcAllowed, meta.srcKnown);
        if (meta.srcAllowed == 0) {
            drop_packet();
            exit;
        }
        if (!meta.srcKnown) {
            bit<8> cell = (bit<8>)(PortIdUint_t)istd.input_port;
            bit<16> learnt = learnt_per_port.read(cell);
            if (learnt < LEARN_LIMIT) {
                learnt_per_port.write(cell, learnt + 1);
                new_station.pack({hdr.ethernet.srcAddr, meta.vid, istd.input_port});
            } else {
                // Over the limit: the station's traffic waits until the
                // controller has looked at the port.
                drop_packet();
                exit;
            }
        }

        bool ignored;
        destination_check.apply(hdr.ethernet.dstAddr, meta.vid, istd.input_port,
                                meta.dstAllowed, ignored);
        if (meta.dstAllowed == 0) {
            drop_packet();
            exit;
        }

        if (floods.apply().hit && meta.floodColor == PNA_MeterColor_t.RED) {
            drop_packet();
            exit;
        }
        if (forwarding.apply().miss) {
            // An unknown destination is flooded on the VLAN by the controller.
            send_to_port(FLOOD_PORT);
        }
    }
}

control BridgeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
    }
}

PNA_NIC(BridgeParser(), BridgeControl(), BridgeDeparser()) main;
