// The fronthaul NIC of a radio unit's aggregation server, receiving
// Radio over Ethernet (IEEE 1914.3, ethertype 0xFC3D). Each RoE frame
// names a flow; the controller maps (port, flow) to the host queue port of
// the baseband worker that owns it. Data frames carry a sequence number in
// their ordering information: a register per mapped flow keeps the number
// expected next, so that frames lost or arriving out of order are counted
// per flow (they are still delivered: the worker conceals them). Control
// frames (subtype 0) go to the control plane's host port whatever their
// flow; frames of an unknown subtype or of an unmapped flow are dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_ROE = 0xfc3d;
const bit<16> ETHERTYPE_VLAN = 0x8100;

const bit<8> SUBTYPE_CONTROL = 0x00;
const bit<8> SUBTYPE_STRUCTURE_AGNOSTIC = 0x02;
const bit<8> SUBTYPE_NATIVE_TIME = 0x10;
const bit<8> SUBTYPE_NATIVE_FREQ = 0x11;

typedef bit<9> FlowSlot_t;

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }
header roe_t { bit<8> subType; bit<8> flowId; bit<16> length; bit<32> orderingInfo; }

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    roe_t      roe;
}

struct metadata_t {
    bool       mapped;
    FlowSlot_t slot;
    PortId_t   worker;
}

parser RoeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_ROE:  parse_roe;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_ROE: parse_roe;
            default: accept;
        }
    }
    state parse_roe {
        pkt.extract(hdr.roe);
        transition accept;
    }
}

control SequenceCheck(in FlowSlot_t slot, in bit<32> seq, out bool in_order) {
    Register<bit<32>, FlowSlot_t>(512) expected;
    apply {
        bit<32> want = expected.read(slot);
        // The first frame of a flow (nothing expected yet) starts it.
        in_order = want == 0 || seq == want;
        expected.write(slot, seq + 1);
    }
}

control RoeControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, FlowSlot_t>(512, PNA_CounterType_t.PACKETS) out_of_order;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) per_flow;
    SequenceCheck() sequence;

    action to_worker(FlowSlot_t slot, PortId_t worker) {
        per_flow.count();
        meta.mapped = true;
        meta.slot = slot;
        meta.worker = worker;
    }
    action unmapped() { meta.mapped = false; }
    table flows {
        key = {
            istd.input_port : exact @name("port");
            hdr.roe.flowId  : exact @name("flow");
        }
        actions = { to_worker; @defaultonly unmapped; }
        const default_action = unmapped();
        pna_direct_counter = per_flow;
        size = 512;
    }

    action to_control(PortId_t port) { send_to_port(port); }
    table control_port {
        key = {}
        actions = { to_control; }
        default_action = to_control((PortId_t) 32w0);
    }

    apply {
        if (!hdr.roe.isValid() || istd.parser_error != error.NoError) {
            drop_packet();
            return;
        }
        if (hdr.roe.subType == SUBTYPE_CONTROL) {
            control_port.apply();
            return;
        }
        if (hdr.roe.subType != SUBTYPE_STRUCTURE_AGNOSTIC
                && hdr.roe.subType != SUBTYPE_NATIVE_TIME
                && hdr.roe.subType != SUBTYPE_NATIVE_FREQ) {
            drop_packet();
            return;
        }
        flows.apply();
        if (!meta.mapped) {
            drop_packet();
            return;
        }
        bool in_order;
        sequence.apply(meta.slot, hdr.roe.orderingInfo, in_order);
        if (!in_order) {
            out_of_order.count(meta.slot);
        }
        send_to_port(meta.worker);
    }
}

control RoeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.roe);
    }
}

PNA_NIC(RoeParser(), RoeControl(), RoeDeparser()) main;
