// Omron FINS command firewall on the NIC of a cell gateway in front of a
// line of PLCs. FINS commands arrive over UDP and over TCP (after the
// 16-byte FINS/TCP header), both on port 9600; one sub-parser reads the
// FINS frame in either case. Each source address is a kind of station
// (HMI, historian, engineering workstation), set by the control plane;
// what each kind may send is fixed here, most specific rule first: HMIs
// and historians read memory and status, only the engineering stations
// write memory, change the operating mode (RUN/STOP), set the clock or
// force bits. Anything else is dropped and counted by the rule that
// refused it; RUN and STOP go through the host, which logs mode changes.
// Responses (the frames the PLCs send back) go to the host; FINS/TCP
// node-address handshakes pass to the PLCs unchanged.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<16> FINS_PORT = 9600;
const bit<32> FINS_TCP_MAGIC = 0x46494e53;   // "FINS"
const bit<32> FINS_TCP_FRAME = 2;            // FINS/TCP command: a FINS frame follows
const PortId_t PLC_VPORT  = (PortId_t)32w0x200;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;

enum bit<16> FinsCommand_t {
    MEMORY_READ       = 0x0101,
    MEMORY_WRITE      = 0x0102,
    MEMORY_FILL       = 0x0103,
    MULTI_READ        = 0x0104,
    RUN               = 0x0401,
    STOP              = 0x0402,
    CONTROLLER_READ   = 0x0501,
    STATUS_READ       = 0x0601,
    CLOCK_READ        = 0x0701,
    CLOCK_WRITE       = 0x0702,
    ERROR_CLEAR       = 0x2101,
    FORCED_SET_RESET  = 0x2301
}

enum bit<2> Station_t {
    UNKNOWN     = 0,
    HMI         = 1,
    HISTORIAN   = 2,
    ENGINEERING = 3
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

header tcp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

header tcp_options_t {
    varbit<320> bytes;
}

header fins_tcp_t {
    bit<32> magic;
    bit<32> length;
    bit<32> command;
    bit<32> errorCode;
}

header fins_t {
    bit<1>  gateway;
    bit<1>  isResponse;
    bit<5>  reserved;
    bit<1>  noResponse;
    bit<8>  rsv;
    bit<8>  gatewayCount;
    bit<8>  dstNetwork;
    bit<8>  dstNode;
    bit<8>  dstUnit;
    bit<8>  srcNetwork;
    bit<8>  srcNode;
    bit<8>  srcUnit;
    bit<8>  serviceId;
}

header fins_command_t {
    FinsCommand_t code;
}

struct fins_frame_t {
    fins_t         fins;
    fins_command_t command;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    udp_t         udp;
    tcp_t         tcp;
    tcp_options_t tcpOptions;
    fins_tcp_t    finsTcp;
    fins_frame_t  frame;
}

struct metadata_t {
    Station_t station;
}

// The FINS frame, the same after UDP and after FINS/TCP.
parser FinsFrameParser(packet_in pkt, out fins_frame_t frame) {
    state start {
        pkt.extract(frame.fins);
        transition select(frame.fins.isResponse) {
            0: parse_command;
            default: accept;
        }
    }
    state parse_command {
        pkt.extract(frame.command);
        transition accept;
    }
}

parser FinsParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    FinsFrameParser() finsFrame;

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
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            FINS_PORT: parse_frame;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        pkt.extract(hdr.tcpOptions, ((bit<32>)hdr.tcp.dataOffset - 5) * 32);
        transition select(hdr.tcp.dstPort, hdr.ipv4.totalLen - ((bit<16>)hdr.tcp.dataOffset << 2)) {
            (FINS_PORT, 20): accept;           // no payload
            (FINS_PORT, _): parse_fins_tcp;
            default: accept;
        }
    }
    state parse_fins_tcp {
        pkt.extract(hdr.finsTcp);
        transition select(hdr.finsTcp.magic, hdr.finsTcp.command) {
            (FINS_TCP_MAGIC, FINS_TCP_FRAME): parse_frame;
            default: accept;
        }
    }
    state parse_frame {
        finsFrame.apply(pkt, hdr.frame);
        transition accept;
    }
}

control FinsControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) ruleHits;

    action station_kind(Station_t kind) {
        meta.station = kind;
    }
    table stations {
        key = {
            hdr.ipv4.srcAddr : lpm;
        }
        actions = { station_kind; NoAction; }
        size = 256;
        default_action = NoAction();
    }

    action allow() {
        ruleHits.count();
    }
    action refuse() {
        ruleHits.count();
    }
    table command_policy {
        key = {
            hdr.frame.command.code : ternary @name("command");
            meta.station           : ternary @name("station");
        }
        actions = { allow; refuse; }
        entries = {
            // The engineering stations may send anything but a forced set.
            priority = 100: (FinsCommand_t.FORCED_SET_RESET, Station_t.ENGINEERING) : refuse();
            priority = 90:  (_, Station_t.ENGINEERING) : allow();
            // Reads and status, for every known station.
            priority = 52:  (FinsCommand_t.MEMORY_READ, Station_t.HMI) : allow();
            priority = 51:  (FinsCommand_t.MEMORY_READ, Station_t.HISTORIAN) : allow();
            priority = 42:  (FinsCommand_t.MULTI_READ, _) : allow();
            // Controller data and connection data reads (0x05xx).
            priority = 41:  (16w0x0500 &&& 16w0xff00, 2w0 &&& 2w0) : allow();
            priority = 40:  (FinsCommand_t.STATUS_READ, _) : allow();
            priority = 39:  (FinsCommand_t.CLOCK_READ, _) : allow();
            // HMIs may clear errors, historians may not.
            priority = 30:  (FinsCommand_t.ERROR_CLEAR, Station_t.HMI) : allow();
            priority = 1:   (_, _) : refuse();
        }
        pna_direct_counter = ruleHits;
        size = 16;
    }

    apply {
        send_to_port(HOST_VPORT);
        if (!hdr.frame.fins.isValid()) {
            // FINS/TCP handshakes and bare segments of the FINS sessions.
            if (hdr.finsTcp.isValid() || (hdr.tcp.isValid() && hdr.tcp.dstPort == FINS_PORT)) {
                send_to_port(PLC_VPORT);
            }
            exit;
        }
        if (!hdr.frame.command.isValid()) {
            // A response of a PLC goes back to its client through the host.
            exit;
        }
        stations.apply();
        if (meta.station == Station_t.UNKNOWN) {
            drop_packet();
            exit;
        }
        switch (command_policy.apply().action_run) {
            refuse: {
                drop_packet();
            }
            allow: {
                // RUN and STOP go through the host's mode-change service,
                // which logs them before passing them on.
                if (hdr.frame.command.code != FinsCommand_t.RUN &&
                    hdr.frame.command.code != FinsCommand_t.STOP) {
                    send_to_port(PLC_VPORT);
                }
            }
        }
    }
}

control FinsDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(FinsParser(), FinsControl(), FinsDeparser()) main;
