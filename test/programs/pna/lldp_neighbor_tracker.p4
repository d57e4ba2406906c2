// A NIC that keeps track of its LLDP neighbours. An LLDP frame's first
// two TLVs (chassis id and port id) are parsed and hashed; a register
// keeps one hash per port, and another counts, per port, how often the
// neighbour changed, for the control plane to read. LLDP frames are
// counted per enabled port and never leave the NIC; a port the control
// plane has not enabled for LLDP drops them. Every other frame is
// forwarded by the destination MAC address, counted per entry.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_LLDP = 0x88cc;
const bit<7>  TLV_CHASSIS_ID = 1;
const bit<7>  TLV_PORT_ID    = 2;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

// A TLV's header; its value is read as the fixed part below.
header tlv_t {
    bit<7> tlvType;
    bit<9> tlvLength;
}

// The first bytes of a chassis or port id: its subtype and six bytes of
// value (a MAC address, or the start of a name).
header id_value_t {
    bit<8>  subtype;
    bit<48> value;
}

struct headers_t {
    ethernet_t eth;
    tlv_t      chassisTlv;
    id_value_t chassis;
    tlv_t      portTlv;
    id_value_t port;
}

struct meta_t {
    bool    lldp;
    bit<16> neighborHash;
}

parser LldpParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_LLDP: chassis;
            default: accept;
        }
    }
    state chassis {
        meta.lldp = true;
        pkt.extract(hdr.chassisTlv);
        transition select(hdr.chassisTlv.tlvType) {
            TLV_CHASSIS_ID: chassis_value;
            default: accept;
        }
    }
    state chassis_value {
        pkt.extract(hdr.chassis);
        // The value runs past the six bytes read: skip the rest.
        verify(hdr.chassisTlv.tlvLength >= 7, error.PacketTooShort);
        pkt.advance(((bit<32>) (hdr.chassisTlv.tlvLength - 7)) << 3);
        pkt.extract(hdr.portTlv);
        transition select(hdr.portTlv.tlvType) {
            TLV_PORT_ID: port_value;
            default: accept;
        }
    }
    state port_value {
        pkt.extract(hdr.port);
        transition accept;
    }
}

control LldpControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) lldp_frames;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) forwarded;
    Register<bit<16>, PortId_t>(64) last_neighbor;
    Register<bit<32>, PortId_t>(64) neighbor_changes;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) neighbor_hash;

    action lldp_enabled() { }
    action lldp_disabled() { drop_packet(); }

    table lldp_ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { lldp_enabled; lldp_disabled; }
        const default_action = lldp_disabled();
        pna_direct_counter = lldp_frames;
        size = 64;
    }

    action forward(PortId_t port) { send_to_port(port); }
    action flood_to_host() { send_to_port((PortId_t) 32w0); }

    table mac_forward {
        key = { hdr.eth.dstAddr : exact @name("dst"); }
        actions = { forward; flood_to_host; }
        default_action = flood_to_host();
        pna_direct_counter = forwarded;
        size = 4096;
    }

    apply {
        if (!meta.lldp) {
            mac_forward.apply();
            return;
        }
        if (lldp_ports.apply().hit && hdr.chassis.isValid() && hdr.port.isValid()) {
            meta.neighborHash = neighbor_hash.get_hash(
                { hdr.chassis.subtype, hdr.chassis.value, hdr.port.subtype, hdr.port.value });
            if (last_neighbor.read(istd.input_port) != meta.neighborHash) {
                last_neighbor.write(istd.input_port, meta.neighborHash);
                neighbor_changes.write(istd.input_port,
                                       neighbor_changes.read(istd.input_port) + 1);
            }
        }
        // The frame ends here: LLDP is link-local.
        drop_packet();
    }
}

control LldpDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.chassisTlv);
        pkt.emit(hdr.chassis);
        pkt.emit(hdr.portTlv);
        pkt.emit(hdr.port);
    }
}

PNA_NIC(LldpParser(), LldpControl(), LldpDeparser()) main;
