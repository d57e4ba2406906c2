// A MAC flap detector for the bridge of a NIC's virtual functions. Each
// source address is hashed to a slot of four registers that keep the
// address last seen there, its port, when it was seen and how many times it
// moved. An address that comes back on another port within the port's hold
// time has flapped (a loop, or a VM spoofing a neighbour); past the port's
// flap budget its frames go to the quarantine vport, tagged with the VLAN
// the controller watches, until the address has been quiet for a hold time.
// Slow protocols and LLDP (a value set the controller fills) and group
// addresses never teach the detector. Frames are then bridged on the
// destination address, tags included (0x8100 and the old 0x9100).
#include <core.p4>
#include <pna.p4>

const bit<12> QUARANTINE_VLAN = 4001;
const PortId_t QUARANTINE_PORT = (PortId_t) 32w62;
const PortId_t FLOOD_PORT = (PortId_t) 32w63;

typedef bit<48> mac_t;

header ethernet_t {
    mac_t   dstAddr;
    mac_t   srcAddr;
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

struct port_policy_t {
    bit<32> hold_us;
    bit<16> budget;
}

struct metadata_t {
    bool          control_frame;
    bit<12>       vid;
    bit<16>       slot;
    port_policy_t policy;
    bool          quarantined;
}

parser FlapParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(8) control_types;

    state start {
        pkt.extract(hdr.ethernet);
        // Group addresses (the I/G bit) are never learned.
        transition select(hdr.ethernet.etherType) {
            16w0x8100 &&& 16w0xefff: parse_vlan;
            control_types: control_protocol;
            default: check_source;
        }
    }
    state check_source {
        transition select(hdr.ethernet.srcAddr[40:40]) {
            1w1: control_protocol;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.vid = hdr.vlan.vid;
        transition select(hdr.vlan.etherType) {
            control_types: control_protocol;
            default: check_source;
        }
    }
    state control_protocol {
        meta.control_frame = true;
        transition accept;
    }
}

// The timestamp counts microseconds and wraps; differences stay right.
bool within(in bit<32> now, in bit<32> then, in bit<32> hold) {
    return now - then < hold;
}

control FlapControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) mac_hash;
    Register<mac_t, bit<16>>(4096) seen_mac;
    Register<bit<32>, bit<16>>(4096) seen_port;
    Register<bit<32>, bit<16>>(4096) seen_time;
    Register<bit<16>, bit<16>>(4096) flaps;

    action port_policy(bit<32> hold_us, bit<16> budget) {
        meta.policy.hold_us = hold_us;
        meta.policy.budget = budget;
    }
    table port_policies {
        key = { istd.input_port : exact @name("port"); }
        actions = { port_policy; }
        // One second and three moves unless the controller says otherwise.
        default_action = port_policy(1000000, 3);
        size = 256;
    }

    action to_port(PortId_t port) {
        send_to_port(port);
    }
    action flood() {
        send_to_port(FLOOD_PORT);
    }
    table bridge {
        key = {
            meta.vid             : exact @name("vid");
            hdr.ethernet.dstAddr : exact @name("dmac");
        }
        actions = { to_port; flood; }
        const default_action = flood();
        size = 8192;
    }

    action push_tag() {
        hdr.vlan.setValid();
        hdr.vlan.etherType = hdr.ethernet.etherType;
        hdr.vlan.pcp = 0;
        hdr.vlan.dei = 0;
        hdr.ethernet.etherType = 0x8100;
    }
    action quarantine() {
        hdr.vlan.vid = QUARANTINE_VLAN;
        send_to_port(QUARANTINE_PORT);
    }

    apply {
        bridge.apply();
        if (meta.control_frame) {
            return;
        }
        port_policies.apply();
        bit<32> now = (bit<32>) ((TimestampUint_t) istd.timestamp);
        bit<32> port = (bit<32>) ((PortIdUint_t) istd.input_port);
        meta.slot = mac_hash.get_hash(16w0, { hdr.ethernet.srcAddr, meta.vid }, 16w4096);

        bit<16> moves = 0;
        if (seen_mac.read(meta.slot) == hdr.ethernet.srcAddr) {
            bit<32> then = seen_time.read(meta.slot);
            moves = flaps.read(meta.slot);
            if (!within(now, then, meta.policy.hold_us)) {
                // Stayed put long enough: forgiven.
                moves = 0;
            } else if (seen_port.read(meta.slot) != port) {
                moves = moves |+| 1;
            }
        } else {
            seen_mac.write(meta.slot, hdr.ethernet.srcAddr);
        }
        seen_port.write(meta.slot, port);
        seen_time.write(meta.slot, now);
        flaps.write(meta.slot, moves);
        meta.quarantined = moves > meta.policy.budget;
        if (meta.quarantined) {
            if (!hdr.vlan.isValid()) {
                push_tag();
            }
            quarantine();
        }
    }
}

control FlapDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
    }
}

PNA_NIC(FlapParser(), FlapControl(), FlapDeparser()) main;
