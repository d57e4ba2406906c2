// A learning multicast bridge on v1model. Up to two VLAN tags are parsed
// (a third is a parser error that ingress counts and drops); the control
// plane adds ether types of its own to a value set to mark control frames.
// Unknown source addresses are sent to the learning agent as a digest;
// known destinations are bridged, unknown and broadcast ones flooded to the
// bridge domain's multicast group, and each replica is pruned in egress
// when it would leave by its ingress port. Control frames are cloned to
// the CPU with a header that says why; the copy is cut short.
#include <core.p4>
#include <v1model.p4>

const bit<16> ETH_VLAN = 0x8100;
const bit<16> ETH_QINQ = 0x88a8;
const bit<32> CPU_SESSION = 250;
const bit<9>  CPU_PORT = 255;

typedef bit<48> mac_t;
typedef bit<12> vid_t;
typedef bit<16> bd_t;

enum bit<32> InstanceType {
    NORMAL        = 0,
    INGRESS_CLONE = 1,
    EGRESS_CLONE  = 2,
    REPLICATION   = 5
}

enum bit<8> CpuReason {
    LEARN   = 1,
    CONTROL = 2,
    BAD_TAG = 3
}

header cpu_t {
    bit<8>  reason;
    bit<7>  pad;
    bit<9>  ingress_port;
    bit<16> bd;
}

header ethernet_t {
    mac_t   dstAddr;
    mac_t   srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    vid_t   vid;
    bit<16> etherType;
}

struct headers {
    cpu_t       cpu;
    ethernet_t  ethernet;
    vlan_t[2]   vlan;
}

struct learn_t {
    mac_t  srcAddr;
    bd_t   bd;
    bit<9> ingress_port;
}

// The fields marked 1 travel with the copy cloned to the CPU.
struct metadata {
    @field_list(1) bd_t bd;
    bit<1>  control_frame;
    bit<1>  flooded;
    @field_list(1) CpuReason reason;
    @field_list(1) bit<9> ingress_port;
    bit<2>  color;
}

error { TooManyTags }

parser BridgeParser(packet_in packet, out headers hdr, inout metadata meta,
                    inout standard_metadata_t standard_metadata) {
    value_set<bit<16>>(4) control_types;

    state start {
        packet.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETH_VLAN: parse_vlan;
            ETH_QINQ: parse_vlan;
            control_types: mark_control;
            default: accept;
        }
    }
    state parse_vlan {
        packet.extract(hdr.vlan.next);
        verify(hdr.vlan.lastIndex < 1 || hdr.vlan.last.etherType != ETH_VLAN,
               error.TooManyTags);
        transition select(hdr.vlan.last.etherType) {
            ETH_VLAN: parse_vlan;
            control_types: mark_control;
            default: accept;
        }
    }
    state mark_control {
        meta.control_frame = 1;
        transition accept;
    }
}

control BridgeVerifyChecksum(inout headers hdr, inout metadata meta) {
    apply { }
}

control BridgeIngress(inout headers hdr, inout metadata meta,
                      inout standard_metadata_t standard_metadata) {
    direct_counter(CounterType.packets_and_bytes) dmac_hits;
    direct_meter<bit<2>>(MeterType.packets) storm_meter;
    counter(8, CounterType.packets) drops;

    action drop(bit<32> why) {
        drops.count(why);
        mark_to_drop(standard_metadata);
    }
    action set_bd(bd_t bd) {
        meta.bd = bd;
    }
    action untagged_bd(bd_t bd) {
        meta.bd = bd;
        hdr.vlan.push_front(1);
        hdr.vlan[0].setValid();
        hdr.vlan[0].vid = (vid_t) bd;
        hdr.vlan[0].etherType = hdr.ethernet.etherType;
        hdr.ethernet.etherType = ETH_VLAN;
    }
    table port_vlan {
        key = {
            standard_metadata.ingress_port : exact;
            hdr.vlan[0].isValid()          : exact;
            hdr.vlan[0].vid                : ternary;
        }
        actions = { set_bd; untagged_bd; drop; }
        const default_action = drop(1);
        size = 4096;
    }

    action learn() {
        digest<learn_t>(1, { hdr.ethernet.srcAddr, meta.bd,
                             standard_metadata.ingress_port });
    }
    action known_source() { }
    table smac {
        key = {
            meta.bd              : exact;
            hdr.ethernet.srcAddr : exact;
        }
        actions = { learn; known_source; }
        default_action = learn();
        support_timeout = true;
        size = 16384;
    }

    action bridge(bit<9> port) {
        dmac_hits.count();
        standard_metadata.egress_spec = port;
    }
    action broadcast() {
        standard_metadata.mcast_grp = meta.bd;
        meta.flooded = 1;
    }
    action flood() {
        dmac_hits.count();
        storm_meter.read(meta.color);
        broadcast();
    }
    table dmac {
        key = {
            meta.bd              : exact;
            hdr.ethernet.dstAddr : exact;
        }
        actions = { bridge; flood; }
        default_action = flood();
        counters = dmac_hits;
        meters = storm_meter;
        size = 16384;
    }

    action to_cpu(CpuReason reason) {
        meta.reason = reason;
        meta.ingress_port = standard_metadata.ingress_port;
        clone_preserving_field_list(CloneType.I2E, CPU_SESSION, 1);
    }
    action consume(CpuReason reason) {
        to_cpu(reason);
        mark_to_drop(standard_metadata);
    }
    action pass() { }
    // Link-local control traffic, by destination and ether type.
    table control_frames {
        key = {
            hdr.ethernet.dstAddr   : ternary;
            hdr.ethernet.etherType : range;
            meta.control_frame     : optional;
        }
        actions = { to_cpu; consume; pass; }
        const entries = {
            (48w0x0180c2000000 &&& 48w0xfffffffffff0, _, _) : consume(CpuReason.CONTROL);
            (_, 0x88cc .. 0x88cc, _) : consume(CpuReason.CONTROL);
            (_, _, 1) : to_cpu(CpuReason.CONTROL);
        }
        default_action = pass();
    }

    apply {
        if (standard_metadata.parser_error != error.NoError) {
            drop(2);
            exit;
        }
        port_vlan.apply();
        switch (control_frames.apply().action_run) {
            consume: {
                return;
            }
            default: { }
        }
        if (smac.apply().hit == false) {
            log_msg("new source {} on port {}",
                    { hdr.ethernet.srcAddr, standard_metadata.ingress_port });
        }
        if ((hdr.ethernet.dstAddr & 0x010000000000) != 0) {
            broadcast();
        } else {
            dmac.apply();
        }
        if (meta.flooded == 1 && meta.color == 2) {
            drop(3);
        }
    }
}

control BridgeEgress(inout headers hdr, inout metadata meta,
                     inout standard_metadata_t standard_metadata) {
    counter(4, CounterType.packets) pruned;

    apply {
        InstanceType kind = (InstanceType) standard_metadata.instance_type;
        if (kind == InstanceType.INGRESS_CLONE) {
            hdr.cpu.setValid();
            hdr.cpu.reason = (bit<8>) meta.reason;
            hdr.cpu.pad = 0;
            hdr.cpu.ingress_port = meta.ingress_port;
            hdr.cpu.bd = meta.bd;
            truncate(64);
        } else if (kind == InstanceType.REPLICATION &&
                   standard_metadata.egress_port == standard_metadata.ingress_port) {
            pruned.count((bit<32>) standard_metadata.egress_rid[1:0]);
            mark_to_drop(standard_metadata);
        } else if (standard_metadata.egress_port == CPU_PORT) {
            mark_to_drop(standard_metadata);
        } else if (hdr.vlan[0].isValid() && hdr.vlan[0].vid == (vid_t) meta.bd &&
                   !hdr.vlan[1].isValid()) {
            // Access ports leave untagged.
            hdr.ethernet.etherType = hdr.vlan[0].etherType;
            hdr.vlan.pop_front(1);
        }
    }
}

control BridgeComputeChecksum(inout headers hdr, inout metadata meta) {
    apply { }
}

control BridgeDeparser(packet_out packet, in headers hdr) {
    apply {
        packet.emit(hdr.cpu);
        packet.emit(hdr.ethernet);
        packet.emit(hdr.vlan);
    }
}

V1Switch(BridgeParser(), BridgeVerifyChecksum(), BridgeIngress(), BridgeEgress(),
         BridgeComputeChecksum(), BridgeDeparser()) main;
