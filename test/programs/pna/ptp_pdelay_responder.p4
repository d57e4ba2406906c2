// The peer-delay responder of a gPTP (802.1AS) time-aware end station, on
// its NIC. Every neighbour measures the link delay with Pdelay_Req messages
// (Ethernet, to 01:80:c2:00:00:0e); the NIC answers each at once with a
// two-step Pdelay_Resp carrying the time the request arrived, taken from the
// NIC's clock (seconds in its upper half, nanoseconds in its lower), so that
// the answer never waits for the host. The time daemon still sends the
// Pdelay_Resp_Follow_Up with the time the response left: registers keep,
// per port and the low bits of the sequence id, the requester's identity
// and the receipt time for it.
//
// The ports that run gPTP, their port identity and MAC are in a table. The
// other PTP messages (Sync, Follow_Up, Announce, responses to the station's
// own requests) go to the daemon; messages of another PTP version, of
// another domain and PTP frames on ports that do not run gPTP go to the
// sink port. A register per message type and port keeps the statistics the
// daemon reports.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_PTP = 0x88f7;
const bit<48> PDELAY_MAC = 0x0180c200000e;
const PortId_t DAEMON_VPORT = (PortId_t) 32w0x100;
const PortId_t SINK_VPORT = (PortId_t) 32w0x1ff;

const bit<4> MSG_SYNC = 0x0;
const bit<4> MSG_PDELAY_REQ = 0x2;
const bit<4> MSG_PDELAY_RESP = 0x3;
const bit<4> MSG_FOLLOW_UP = 0x8;
const bit<4> MSG_PDELAY_RESP_FOLLOW_UP = 0xa;
const bit<4> MSG_ANNOUNCE = 0xb;
const bit<4> MSG_SIGNALING = 0xc;

const bit<16> FLAG_TWO_STEP = 0x0200;

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header ptp_t {
    bit<4>  transportSpecific; bit<4> messageType;
    bit<4>  reserved0; bit<4> versionPtp;
    bit<16> messageLength;
    bit<8>  domainNumber; bit<8> reserved1;
    bit<16> flagField;
    bit<64> correctionField;
    bit<32> reserved2;
    bit<64> clockIdentity; bit<16> portNumber;     // sourcePortIdentity
    bit<16> sequenceId;
    bit<8>  controlField; bit<8> logMessageInterval;
}
// The body of Pdelay_Req (originTimestamp, reserved) and of Pdelay_Resp
// (requestReceiptTimestamp, requestingPortIdentity) have the same size.
header pdelay_body_t {
    bit<48> seconds; bit<32> nanoseconds;
    bit<64> requestingClock; bit<16> requestingPort;
}

struct headers_t {
    ethernet_t    ethernet;
    ptp_t         ptp;
    pdelay_body_t pdelay;
}

struct metadata_t { }

parser PtpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) { ETHERTYPE_PTP: parse_ptp; default: accept; }
    }
    state parse_ptp {
        pkt.extract(hdr.ptp);
        transition select(hdr.ptp.messageType, hdr.ptp.messageLength) {
            (MSG_PDELAY_REQ, 54): parse_pdelay;
            (MSG_PDELAY_RESP, 54): parse_pdelay;
            default: accept;
        }
    }
    state parse_pdelay {
        pkt.extract(hdr.pdelay);
        transition accept;
    }
}

control PtpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<10>>(1024) messages;
    Register<bit<64>, bit<10>>(1024) receipt_times;
    Register<bit<80>, bit<10>>(1024) requesters;

    bit<64> portClock = 0;
    bit<16> portNumber = 0;
    bit<48> portMac = 0;
    bit<8>  domain = 0;
    bit<6>  portIndex = 0;

    action gptp_port(bit<64> clock_identity, bit<16> port_number, bit<48> mac,
                     bit<8> domain_number, bit<6> index) {
        portClock = clock_identity;
        portNumber = port_number;
        portMac = mac;
        domain = domain_number;
        portIndex = index;
    }
    action not_gptp() { send_to_port(SINK_VPORT); exit; }
    table ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { gptp_port; not_gptp; }
        const default_action = not_gptp();
        size = 64;
    }

    action respond() {}
    action to_daemon() { send_to_port(DAEMON_VPORT); }
    action discard() { send_to_port(SINK_VPORT); }
    table message_policy {
        key = {
            hdr.ptp.versionPtp    : exact @name("version");
            hdr.ptp.messageType   : ternary @name("message_type");
            hdr.pdelay.isValid()  : ternary @name("pdelay_body");
            hdr.ethernet.dstAddr  : ternary @name("destination");
        }
        actions = { respond; to_daemon; discard; }
        const default_action = discard();
        const entries = {
            (2, MSG_PDELAY_REQ, true, PDELAY_MAC)   : respond();
            (2, MSG_PDELAY_REQ, _, _)               : discard();
            (2, MSG_PDELAY_RESP, true, _)           : to_daemon();
            (2, MSG_PDELAY_RESP_FOLLOW_UP, _, _)    : to_daemon();
            (2, MSG_SYNC, _, _)                     : to_daemon();
            (2, MSG_FOLLOW_UP, _, _)                : to_daemon();
            (2, MSG_ANNOUNCE, _, _)                 : to_daemon();
            (2, MSG_SIGNALING, _, _)                : to_daemon();
        }
        size = 16;
    }

    apply {
        if (!hdr.ptp.isValid()) {
            send_to_port(DAEMON_VPORT);      // the station's other traffic
            return;
        }
        ports.apply();
        bit<10> statIndex = portIndex ++ hdr.ptp.messageType;
        messages.write(statIndex, messages.read(statIndex) + 1);
        if (hdr.ptp.domainNumber != domain) {
            send_to_port(SINK_VPORT);
            return;
        }
        switch (message_policy.apply().action_run) {
            respond: {
                bit<64> now = (bit<64>) (TimestampUint_t) istd.timestamp;
                bit<10> slot = portIndex ++ hdr.ptp.sequenceId[3:0];
                receipt_times.write(slot, now);
                requesters.write(slot, hdr.ptp.clockIdentity ++ hdr.ptp.portNumber);
                hdr.pdelay.seconds = (bit<48>) now[63:32];
                hdr.pdelay.nanoseconds = now[31:0];
                hdr.pdelay.requestingClock = hdr.ptp.clockIdentity;
                hdr.pdelay.requestingPort = hdr.ptp.portNumber;
                hdr.ptp.messageType = MSG_PDELAY_RESP;
                hdr.ptp.flagField = FLAG_TWO_STEP;
                hdr.ptp.correctionField = 0;
                hdr.ptp.clockIdentity = portClock;
                hdr.ptp.portNumber = portNumber;
                hdr.ptp.controlField = 5;
                hdr.ptp.logMessageInterval = 0x7f;
                hdr.ethernet.srcAddr = portMac;
                send_to_port(istd.input_port);
            }
            default: {}
        }
    }
}

control PtpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ptp);
        pkt.emit(hdr.pdelay);
    }
}

PNA_NIC(PtpParser(), PtpControl(), PtpDeparser()) main;
