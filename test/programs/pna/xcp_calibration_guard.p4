// A guard for the XCP-on-Ethernet port of an engine ECU's test bench. XCP
// masters (calibration tools, measurement loggers) send commands over UDP;
// one datagram may carry several XCP messages, each with its own little-
// endian length and counter, then the packet identifier (PID) that names
// the command and the command's bytes. The NIC reads up to four messages
// (a header stack; their bodies are variable-length) and checks every one
// against the sender's role: loggers may connect, read and run DAQ lists;
// calibration tools may also write into the ECU's memory; flash
// programming commands pass only from a calibration tool while the
// controller has opened a maintenance window. A datagram with one message
// that is not allowed is dropped whole; one with more messages than the
// stack holds goes to the host, which checks it itself.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> XCP_PORT = 5555;
const PortId_t ECU_PORT = (PortId_t)32w2;
const PortId_t BENCH_PORT = (PortId_t)32w0;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
#define MESSAGES 4

enum bit<2> Role_t {
    UNKNOWN     = 0,
    LOGGER      = 1,
    CALIBRATION = 2
}

// What a command does, as the policy sees it.
enum bit<3> CommandKind_t {
    SESSION = 0,
    READ    = 1,
    DAQ     = 2,
    WRITE   = 3,
    PROGRAM = 4,
    OTHER   = 7
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
    bit<16> totalLen;
    bit<16> identification;
    bit<3>  flags;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

// One XCP message: LEN counts the PID and the command's bytes.
header xcp_message_t {
    bit<16>     lenLe;
    bit<16>     ctrLe;
    bit<8>      pid;
    varbit<2040> body;
}

struct headers_t {
    ethernet_t              ethernet;
    ipv4_t                  ipv4;
    udp_t                   udp;
    xcp_message_t[MESSAGES] xcp;
}

struct metadata_t {
    bit<16> remaining;
    bit<8>  count;
    bool    too_many;
}

parser XcpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.remaining = hdr.udp.length - 8;
        transition select(hdr.udp.dstPort) {
            XCP_PORT: parse_messages;
            default: accept;
        }
    }
    state parse_messages {
        transition select(meta.remaining) {
            0: accept;
            default: parse_message;
        }
    }
    state parse_message {
        transition select(meta.count) {
            MESSAGES: too_many;
            default: parse_one;
        }
    }
    state parse_one {
        bit<16> lenLe = pkt.lookahead<bit<16>>();
        bit<16> len = lenLe[7:0] ++ lenLe[15:8];
        verify(len >= 1 && len <= 256, error.HeaderTooShort);
        pkt.extract(hdr.xcp.next, ((bit<32>)len - 1) * 8);
        meta.remaining = meta.remaining - 4 - len;
        meta.count = meta.count + 1;
        transition parse_messages;
    }
    state too_many {
        meta.too_many = true;
        transition accept;
    }
}

// Checks one message; the results of all of them are and-ed.
control CheckMessage(in xcp_message_t msg, in Role_t role, in bool maintenance,
                     inout bool allowed) {
    CommandKind_t kind = CommandKind_t.OTHER;

    action as_kind(CommandKind_t k) {
        kind = k;
    }
    table kinds {
        key = { msg.pid : range @name("pid"); }
        actions = { as_kind; }
        const entries = {
            0xfa .. 0xff : as_kind(CommandKind_t.SESSION);  // GET_ID .. CONNECT
            0xf3 .. 0xf8 : as_kind(CommandKind_t.READ);     // BUILD_CHECKSUM .. GET_SEED
            0xed .. 0xf0 : as_kind(CommandKind_t.WRITE);    // DOWNLOAD*, SHORT_DOWNLOAD
            0xec         : as_kind(CommandKind_t.WRITE);    // MODIFY_BITS
            0xd3 .. 0xe3 : as_kind(CommandKind_t.DAQ);      // ALLOC_ODT_ENTRY .. CLEAR_DAQ_LIST
            0xc8 .. 0xd2 : as_kind(CommandKind_t.PROGRAM);  // PROGRAM_VERIFY .. PROGRAM_START
        }
        default_action = as_kind(CommandKind_t.OTHER);
        size = 16;
    }

    apply {
        if (msg.isValid()) {
            kinds.apply();
            bool ok = kind == CommandKind_t.SESSION || kind == CommandKind_t.READ ||
                      kind == CommandKind_t.DAQ;
            if (role == Role_t.CALIBRATION) {
                ok = ok || kind == CommandKind_t.WRITE ||
                     (kind == CommandKind_t.PROGRAM && maintenance);
            }
            allowed = allowed && ok && role != Role_t.UNKNOWN;
        }
    }
}

control XcpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    CheckMessage() check0;
    CheckMessage() check1;
    CheckMessage() check2;
    CheckMessage() check3;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) per_master;

    Role_t role = Role_t.UNKNOWN;
    bool maintenance = false;

    action master(Role_t r) {
        role = r;
    }
    table masters {
        key = { hdr.ipv4.srcAddr : exact @name("master"); }
        actions = { master; }
        default_action = master(Role_t.UNKNOWN);
        pna_direct_counter = per_master;
        size = 64;
    }

    action set_window(bit<1> open) {
        maintenance = open == 1;
    }
    table window {
        key = { }
        actions = { set_window; }
        default_action = set_window(0);
        size = 1;
    }

    apply {
        if (istd.input_port == ECU_PORT) {
            send_to_port(BENCH_PORT);
            return;
        }
        if (!hdr.udp.isValid() || hdr.udp.dstPort != XCP_PORT) {
            send_to_port(ECU_PORT);
            return;
        }
        if (meta.too_many || istd.parser_error != error.NoError) {
            send_to_port(HOST_VPORT);
            return;
        }
        masters.apply();
        window.apply();
        bool allowed = true;
        check0.apply(hdr.xcp[0], role, maintenance, allowed);
        check1.apply(hdr.xcp[1], role, maintenance, allowed);
        check2.apply(hdr.xcp[2], role, maintenance, allowed);
        check3.apply(hdr.xcp[3], role, maintenance, allowed);
        if (allowed) {
            send_to_port(ECU_PORT);
        } else {
            drop_packet();
        }
    }
}

control XcpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.xcp);
    }
}

PNA_NIC(XcpParser(), XcpControl(), XcpDeparser()) main;
