// A guard on the NIC of an Ethernet POWERLINK (ethertype 0x88AB) machine
// controller that also sits on the plant network. In a POWERLINK cycle
// only the managing node (node 240) sends Start of Cycle, Poll Requests
// and Start of Asynchronous frames; controlled nodes (1 to 239) answer
// with Poll Responses to everyone and may send asynchronous frames when
// invited. The role table below holds that matrix as fixed entries. Frames
// from the plant ports that break it, or from a node the controller has
// not configured on that port, are dropped; the others go to the
// controller's real-time host port. Each configured node has a meter on
// its table entry, so that a babbling node is cut off when it exceeds its
// share of the cycle; each message type is counted.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_POWERLINK = 0x88ab;
const bit<8>  NODE_MN = 240;
const bit<8>  NODE_BROADCAST = 255;

// POWERLINK message types.
const bit<7> MSG_SOC  = 0x01;
const bit<7> MSG_PREQ = 0x03;
const bit<7> MSG_PRES = 0x04;
const bit<7> MSG_SOA  = 0x05;
const bit<7> MSG_ASND = 0x06;

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header epl_t { bit<1> reserved; bit<7> msgType; bit<8> dstNode; bit<8> srcNode; }

struct headers_t {
    ethernet_t ethernet;
    epl_t      epl;
}

struct metadata_t {
    bool     allowed;
    bool     configured;
    PortId_t rt_port;
}

parser EplParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_POWERLINK: parse_epl;
            default: accept;
        }
    }
    state parse_epl {
        pkt.extract(hdr.epl);
        transition accept;
    }
}

// Which node may send which message to whom.
control RoleCheck(in epl_t epl, out bool allowed) {
    action permit() { allowed = true; }
    action deny() { allowed = false; }
    table roles {
        key = {
            epl.msgType : exact @name("msg_type");
            epl.srcNode : range @name("source");
            epl.dstNode : ternary @name("destination");
        }
        actions = { permit; deny; }
        const default_action = deny();
        const entries = {
            (MSG_SOC,  NODE_MN .. NODE_MN, NODE_BROADCAST) : permit();
            (MSG_SOA,  NODE_MN .. NODE_MN, NODE_BROADCAST) : permit();
            (MSG_PREQ, NODE_MN .. NODE_MN, _)              : permit();
            (MSG_PRES, 1 .. 239,           NODE_BROADCAST) : permit();
            (MSG_ASND, 1 .. NODE_MN,       _)              : permit();
        }
    }
    apply { roles.apply(); }
}

control EplControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<7>>(128, PNA_CounterType_t.PACKETS) per_type;
    DirectMeter(PNA_MeterType_t.BYTES) node_share;
    RoleCheck() role_check;

    action node(PortId_t rt_port) {
        meta.configured = node_share.execute() != PNA_MeterColor_t.RED;
        meta.rt_port = rt_port;
    }
    action stranger() { meta.configured = false; }
    table nodes {
        key = {
            istd.input_port : exact @name("port");
            hdr.epl.srcNode : exact @name("node");
        }
        actions = { node; @defaultonly stranger; }
        const default_action = stranger();
        pna_direct_meter = node_share;
        size = 512;
    }

    apply {
        if (!hdr.epl.isValid()) {
            drop_packet();
            return;
        }
        per_type.count(hdr.epl.msgType);
        role_check.apply(hdr.epl, meta.allowed);
        if (meta.allowed) {
            nodes.apply();
        }
        if (meta.allowed && meta.configured) {
            send_to_port(meta.rt_port);
        } else {
            drop_packet();
        }
    }
}

control EplDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.epl);
    }
}

PNA_NIC(EplParser(), EplControl(), EplDeparser()) main;
