// A guard for Mitsubishi PLCs that speak SLMP (binary 3E frames) over UDP
// and TCP. The NIC sits in front of a cell's PLCs: every request frame's
// command is classed (read, write, remote control, password) and checked
// against the role of its sender (engineering station, HMI, historian,
// which the controller assigns by source prefix). Writes are allowed only
// into the device ranges the policy lists for the role, and remote RUN /
// STOP / RESET only from engineering stations; each sender's write
// commands go through a meter, and a red one is dropped. Responses and
// frames that are no SLMP request pass to the PLC port untouched. SLMP's
// own fields are little-endian: the program swaps them before it matches.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<16> SLMP_PORT = 5007;
const bit<16> SUBHEADER_REQUEST = 0x5000;
const PortId_t PLC_PORT = (PortId_t)32w1;
const PortId_t UPLINK_PORT = (PortId_t)32w0;
const bit<32> SENDERS = 256;

// Commands as they stand on the wire, swapped to their documented values.
enum bit<16> SlmpCommand_t {
    BATCH_READ     = 0x0401,
    BATCH_WRITE    = 0x1401,
    RANDOM_READ    = 0x0403,
    RANDOM_WRITE   = 0x1402,
    REMOTE_RUN     = 0x1001,
    REMOTE_STOP    = 0x1002,
    REMOTE_PAUSE   = 0x1003,
    REMOTE_RESET   = 0x1006,
    READ_TYPE_NAME = 0x0101,
    UNLOCK         = 0x1630,
    LOCK           = 0x1631
}

enum bit<2> Role_t {
    NONE        = 0,
    ENGINEERING = 1,
    HMI         = 2,
    HISTORIAN   = 3
}

enum bit<3> CommandClass_t {
    READ     = 0,
    WRITE    = 1,
    CONTROL  = 2,
    PASSWORD = 3,
    OTHER    = 7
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
    varbit<320> options;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header slmp_request_t {
    bit<16> subheader;
    bit<8>  network;
    bit<8>  station;
    bit<16> moduleIo;
    bit<8>  multidrop;
    bit<16> dataLength;
    bit<16> timer;
    bit<16> command;
    bit<16> subcommand;
}

// Batch read and write: where the device range starts and how long it is.
header slmp_device_range_t {
    bit<24> headDevice;
    bit<8>  deviceCode;
    bit<16> points;
}

struct headers_t {
    ethernet_t          ethernet;
    ipv4_t              ipv4;
    tcp_t               tcp;
    tcp_options_t       tcp_options;
    udp_t               udp;
    slmp_request_t      slmp;
    slmp_device_range_t range;
}

struct metadata_t {
    SlmpCommand_t  command;
    bit<24>        head;
    bit<24>        last;
    Role_t         role;
    bit<8>         sender;
    CommandClass_t cls;
}

// SLMP's little-endian fields, of any whole number of bytes.
bit<16> swap16(in bit<16> v) {
    return v[7:0] ++ v[15:8];
}

bit<24> swap24(in bit<24> v) {
    return v[7:0] ++ v[15:8] ++ v[23:16];
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (5, 0, PROTO_TCP): parse_tcp;
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        verify(hdr.tcp.dataOffset >= 5, error.HeaderTooShort);
        pkt.extract(hdr.tcp_options, ((bit<32>)hdr.tcp.dataOffset - 5) * 32);
        transition select(hdr.tcp.dstPort) {
            SLMP_PORT: parse_slmp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            SLMP_PORT: parse_slmp;
            default: accept;
        }
    }
    state parse_slmp {
        transition select(pkt.lookahead<bit<16>>()) {
            SUBHEADER_REQUEST: parse_request;
            default: accept;
        }
    }
    state parse_request {
        pkt.extract(hdr.slmp);
        meta.command = (SlmpCommand_t)swap16(hdr.slmp.command);
        transition select(meta.command) {
            SlmpCommand_t.BATCH_READ: parse_range;
            SlmpCommand_t.BATCH_WRITE: parse_range;
            default: accept;
        }
    }
    state parse_range {
        pkt.extract(hdr.range);
        meta.head = swap24(hdr.range.headDevice);
        meta.last = meta.head + (bit<24>)swap16(hdr.range.points) - 1;
        transition accept;
    }
}

// Classes commands; the policy is per class and role. Built once per kind
// of transport, so that each has its own counters.
control Classify(in metadata_t meta, out CommandClass_t cls)(bit<32> size) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) commands;

    action as_class(CommandClass_t c) {
        cls = c;
        commands.count();
    }
    table command_class {
        key = { meta.command : exact @name("command"); }
        actions = { as_class; }
        const entries = {
            SlmpCommand_t.BATCH_READ     : as_class(CommandClass_t.READ);
            SlmpCommand_t.RANDOM_READ    : as_class(CommandClass_t.READ);
            SlmpCommand_t.READ_TYPE_NAME : as_class(CommandClass_t.READ);
            SlmpCommand_t.BATCH_WRITE    : as_class(CommandClass_t.WRITE);
            SlmpCommand_t.RANDOM_WRITE   : as_class(CommandClass_t.WRITE);
            SlmpCommand_t.REMOTE_RUN     : as_class(CommandClass_t.CONTROL);
            SlmpCommand_t.REMOTE_STOP    : as_class(CommandClass_t.CONTROL);
            SlmpCommand_t.REMOTE_PAUSE   : as_class(CommandClass_t.CONTROL);
            SlmpCommand_t.REMOTE_RESET   : as_class(CommandClass_t.CONTROL);
            SlmpCommand_t.UNLOCK         : as_class(CommandClass_t.PASSWORD);
            SlmpCommand_t.LOCK           : as_class(CommandClass_t.PASSWORD);
        }
        default_action = as_class(CommandClass_t.OTHER);
        pna_direct_counter = commands;
        size = size;
    }
    apply {
        command_class.apply();
    }
}

control GuardControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Classify(16) tcp_classes;
    Classify(16) udp_classes;
    Meter<bit<8>>(SENDERS, PNA_MeterType_t.PACKETS) write_rate;

    action deny() {
        drop_packet();
    }
    action permit() {
        send_to_port(PLC_PORT);
    }

    action sender(Role_t role, bit<8> idx) {
        meta.role = role;
        meta.sender = idx;
    }
    table senders {
        key = { hdr.ipv4.srcAddr : lpm @name("src"); }
        actions = { sender; }
        default_action = sender(Role_t.NONE, 0);
        size = SENDERS;
    }

    // Which role may do what; writes are further limited by device range.
    table policy {
        key = {
            meta.role     : exact @name("role");
            meta.cls      : exact @name("class");
            hdr.range.deviceCode : ternary @name("device");
            meta.head     : range @name("head");
            meta.last     : range @name("last");
        }
        actions = { permit; deny; }
        entries = {
            // Engineering stations may use every command the guard knows.
            priority=70: (Role_t.ENGINEERING, CommandClass_t.READ, _, _, _) : permit();
            priority=69: (Role_t.ENGINEERING, CommandClass_t.WRITE, _, _, _) : permit();
            priority=68: (Role_t.ENGINEERING, CommandClass_t.CONTROL, _, _, _) : permit();
            priority=67: (Role_t.ENGINEERING, CommandClass_t.PASSWORD, _, _, _) : permit();
            // HMIs read anything and write set points: D1000..D1999 (code 0xa8).
            priority=50: (Role_t.HMI, CommandClass_t.READ, _, _, _) : permit();
            priority=49: (Role_t.HMI, CommandClass_t.WRITE, 0xa8 &&& 0xff, 1000 .. 1999, 1000 .. 1999) : permit();
            // Historians only read data registers.
            priority=30: (Role_t.HISTORIAN, CommandClass_t.READ, 0xa8 &&& 0xff, _, _) : permit();
        }
        const default_action = deny();
        size = 64;
    }

    apply {
        if (!hdr.slmp.isValid()) {
            send_to_port(istd.input_port == PLC_PORT ? UPLINK_PORT : PLC_PORT);
            return;
        }
        if (hdr.tcp.isValid()) {
            tcp_classes.apply(meta, meta.cls);
        } else {
            udp_classes.apply(meta, meta.cls);
        }
        senders.apply();
        // The range keys match only commands that carry a range.
        if (!hdr.range.isValid()) {
            meta.head = 0;
            meta.last = 0;
        }
        switch (policy.apply().action_run) {
            permit: {
                if (meta.cls == CommandClass_t.WRITE &&
                    write_rate.execute(meta.sender) == PNA_MeterColor_t.RED) {
                    deny();
                }
            }
            deny: { }
        }
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcp_options);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.slmp);
        pkt.emit(hdr.range);
    }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
