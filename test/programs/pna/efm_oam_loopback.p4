// Ethernet in the first mile OAM (802.3ah, clause 57) remote loopback, on
// the NIC of a customer edge device. The far end of the access link starts
// a test with a Loopback Control OAMPDU; from then on the device must send
// every frame that is not an OAMPDU straight back out of the link,
// unchanged, and discard what its own host sends to that link, until a
// second Loopback Control ends the test. The NIC keeps the loopback state
// of each link in a register and acts on the two commands itself (they
// still go to the OAM daemon, which answers with an Information OAMPDU), so
// the loop works at line rate.
//
// Each network port is paired with a host virtual port in a table (with a
// direct counter); OAMPDUs always go to the daemon, other slow protocols
// (LACP, marker) to the host, as do frames of links not under test.
// Registers count the frames looped back and the host frames discarded.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_SLOW = 0x8809;
const bit<8>  SUBTYPE_OAM = 0x03;
const bit<8>  CODE_LOOPBACK_CONTROL = 0x04;
const bit<8>  CMD_ENABLE = 0x01;
const bit<8>  CMD_DISABLE = 0x02;
const bit<48> SLOW_PROTOCOLS_ADDRESS = 0x0180c2000002;

const PortId_t DAEMON_VPORT = (PortId_t) 32w0x100;
const PortId_t SINK_VPORT = (PortId_t) 32w0x1ff;

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header slow_t { bit<8> subtype; }
header oampdu_t { bit<16> flags; bit<8> code; }
header loopback_control_t { bit<8> command; }

struct headers_t {
    ethernet_t         ethernet;
    slow_t             slow;
    oampdu_t           oam;
    loopback_control_t loopback;
}

struct metadata_t { }

parser OamParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) { ETHERTYPE_SLOW: parse_slow; default: accept; }
    }
    state parse_slow {
        pkt.extract(hdr.slow);
        transition select(hdr.slow.subtype) { SUBTYPE_OAM: parse_oam; default: accept; }
    }
    state parse_oam {
        pkt.extract(hdr.oam);
        transition select(hdr.oam.code) { CODE_LOOPBACK_CONTROL: parse_loopback; default: accept; }
    }
    state parse_loopback {
        pkt.extract(hdr.loopback);
        transition accept;
    }
}

control OamControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) link_frames;
    Register<bit<1>, bit<6>>(64) in_loopback;
    Register<bit<32>, bit<6>>(64) looped;
    Register<bit<32>, bit<6>>(64) discarded;

    bit<6> link = 0;
    PortId_t peer = (PortId_t) 0;
    bool fromNetwork = false;

    action network_port(bit<6> index, PortId_t host_vport) {
        link_frames.count();
        link = index;
        peer = host_vport;
        fromNetwork = true;
    }
    action host_port(bit<6> index, PortId_t network) {
        link_frames.count();
        link = index;
        peer = network;
    }
    action unknown_port() { link_frames.count(); send_to_port(SINK_VPORT); exit; }
    table ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { network_port; host_port; unknown_port; }
        const default_action = unknown_port();
        pna_direct_counter = link_frames;
        size = 128;
    }

    action start_loopback() { in_loopback.write(link, 1); }
    action end_loopback() { in_loopback.write(link, 0); }
    action keep_state() {}
    table loopback_commands {
        key = {
            hdr.loopback.isValid()  : exact @name("loopback_control");
            hdr.loopback.command    : ternary @name("command");
            hdr.ethernet.dstAddr    : exact @name("destination");
        }
        actions = { start_loopback; end_loopback; keep_state; }
        const default_action = keep_state();
        const entries = {
            (true, CMD_ENABLE, SLOW_PROTOCOLS_ADDRESS)  : start_loopback();
            (true, CMD_DISABLE, SLOW_PROTOCOLS_ADDRESS) : end_loopback();
        }
        size = 4;
    }

    apply {
        ports.apply();
        if (fromNetwork) {
            if (hdr.oam.isValid()) {
                loopback_commands.apply();
                send_to_port(DAEMON_VPORT);
            } else if (in_loopback.read(link) == 1) {
                looped.write(link, looped.read(link) + 1);
                send_to_port(istd.input_port);
            } else {
                send_to_port(peer);
            }
        } else {
            // The daemon's OAMPDUs always leave; the host's frames only
            // when the link is not under test.
            if (in_loopback.read(link) == 1 && !hdr.oam.isValid()) {
                discarded.write(link, discarded.read(link) + 1);
                send_to_port(SINK_VPORT);
            } else {
                send_to_port(peer);
            }
        }
    }
}

control OamDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.slow);
        pkt.emit(hdr.oam);
        pkt.emit(hdr.loopback);
    }
}

PNA_NIC(OamParser(), OamControl(), OamDeparser()) main;
