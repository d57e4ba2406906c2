// An Ethernet loopback (Configuration Testing Protocol, EtherType 0x9000)
// responder on a server NIC, as switches and test sets use it to check a
// path. A test frame lists functions after a skip count (both little
// endian): the function at the skip count is the one for this station. A
// "forward" function names the next station: the NIC moves the skip count
// past it and sends the frame straight back out of its port towards that
// address with the port's MAC as source, without the host seeing it. A
// "reply" function means the frame was the host's own test coming home: it
// goes to the host. Frames whose forward address is a group address (which
// the protocol forbids), whose skip count is not one the NIC parses (0, 8 or
// 16, i.e. at most two hops already done) or whose function is unknown go to
// the sink port and are counted per reason.
//
// The loopback is enabled per port; a direct counter per port counts the
// frames turned round, a register the bad ones by reason.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_LOOPBACK = 0x9000;
const bit<16> FUNCTION_REPLY_LE = 0x0100;     // 1, little endian
const bit<16> FUNCTION_FORWARD_LE = 0x0200;   // 2, little endian
const bit<48> LOOPBACK_ASSISTANT = 0xcf0000000000;

const PortId_t HOST_VPORT = (PortId_t) 32w0x100;
const PortId_t SINK_VPORT = (PortId_t) 32w0x1ff;

enum bit<2> Bad_t { SKIP = 0, GROUP_ADDRESS = 1, FUNCTION = 2, DISABLED = 3 }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header skip_t { bit<16> skipCountLe; }
header done_hop_t { bit<16> functionLe; bit<48> address; }
header function_t { bit<16> functionLe; }
header forward_t { bit<48> address; }
header reply_t { bit<16> receiptNumberLe; }

struct headers_t {
    ethernet_t ethernet;
    skip_t     skip;
    done_hop_t hop0;
    done_hop_t hop1;
    function_t current;
    forward_t  forward;
    reply_t    reply;
}

struct metadata_t {
    bool   badSkip;
}

parser LoopParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) { ETHERTYPE_LOOPBACK: parse_skip; default: accept; }
    }
    state parse_skip {
        pkt.extract(hdr.skip);
        transition select(hdr.skip.skipCountLe) {
            0x0000: parse_function;
            0x0800: parse_one_hop;
            0x1000: parse_two_hops;
            default: bad_skip;
        }
    }
    state bad_skip { meta.badSkip = true; transition accept; }
    state parse_one_hop { pkt.extract(hdr.hop0); transition parse_function; }
    state parse_two_hops { pkt.extract(hdr.hop0); pkt.extract(hdr.hop1); transition parse_function; }
    state parse_function {
        pkt.extract(hdr.current);
        transition select(hdr.current.functionLe) {
            FUNCTION_FORWARD_LE: parse_forward;
            FUNCTION_REPLY_LE: parse_reply;
            default: accept;
        }
    }
    state parse_forward { pkt.extract(hdr.forward); transition accept; }
    state parse_reply { pkt.extract(hdr.reply); transition accept; }
}

control LoopControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) turned_round;
    Register<bit<32>, Bad_t>(4) bad_frames;

    bit<48> portMac = 0;
    Bad_t bad = Bad_t.SKIP;

    action loopback_port(bit<48> mac) { turned_round.count(); portMac = mac; }
    action loopback_disabled() { turned_round.count(); bad = Bad_t.DISABLED; }
    table ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { loopback_port; loopback_disabled; }
        const default_action = loopback_disabled();
        pna_direct_counter = turned_round;
        size = 64;
    }

    action for_this_station() {}
    action not_for_us() { send_to_port(HOST_VPORT); exit; }
    table destinations {
        key = { hdr.ethernet.dstAddr : ternary @name("destination"); }
        actions = { for_this_station; not_for_us; }
        const default_action = not_for_us();
        const entries = {
            LOOPBACK_ASSISTANT : for_this_station();
        }
        size = 64;
    }

    action bump_skip() {
        bit<16> skip = hdr.skip.skipCountLe[7:0] ++ hdr.skip.skipCountLe[15:8];
        skip = skip + 8;
        hdr.skip.skipCountLe = skip[7:0] ++ skip[15:8];
    }

    apply {
        if (!hdr.skip.isValid()) {
            send_to_port(HOST_VPORT);
            return;
        }
        destinations.apply();
        bool ok = false;
        if (ports.apply().hit && bad != Bad_t.DISABLED) {
            if (meta.badSkip) {
                bad = Bad_t.SKIP;
            } else if (hdr.reply.isValid()) {
                send_to_port(HOST_VPORT);          // our own test came back
                return;
            } else if (!hdr.forward.isValid()) {
                bad = Bad_t.FUNCTION;
            } else if (hdr.forward.address[40:40] == 1) {
                bad = Bad_t.GROUP_ADDRESS;
            } else {
                ok = true;
            }
        }
        if (ok) {
            bump_skip();
            hdr.ethernet.dstAddr = hdr.forward.address;
            hdr.ethernet.srcAddr = portMac;
            send_to_port(istd.input_port);
        } else {
            bad_frames.write(bad, bad_frames.read(bad) + 1);
            send_to_port(SINK_VPORT);
        }
    }
}

control LoopDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.skip);
        pkt.emit(hdr.hop0);
        pkt.emit(hdr.hop1);
        pkt.emit(hdr.current);
        pkt.emit(hdr.forward);
        pkt.emit(hdr.reply);
    }
}

PNA_NIC(LoopParser(), LoopControl(), LoopDeparser()) main;
