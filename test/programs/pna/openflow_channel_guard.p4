// The NIC of an SDN controller node guards the OpenFlow channels of the
// switches it manages (TCP port 6653). Only the switches' management
// addresses may open channels. A segment may carry several OpenFlow
// messages: the NIC reads up to four and checks each: a message type that only a controller sends
// (FLOW_MOD, PACKET_OUT, ...) coming from a switch, or a version other
// than 1.3 and 1.5 outside the HELLO exchange, gets the segment dropped.
// Segments with PACKET_IN messages are metered per switch, and a switch
// over its rate has them queued with low priority, so that a switch
// flooding packet-ins cannot starve the others' channels. A segment
// whose messages the NIC cannot all see goes to the normal queue.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> OPENFLOW_PORT = 6653;
const PortId_t CHANNEL_VPORT = (PortId_t)32w0x600;
const PortId_t SLOW_VPORT    = (PortId_t)32w0x601;

enum bit<8> OfpType_t {
    HELLO            = 0,
    ERROR            = 1,
    ECHO_REQUEST     = 2,
    ECHO_REPLY       = 3,
    EXPERIMENTER     = 4,
    FEATURES_REQUEST = 5,
    FEATURES_REPLY   = 6,
    GET_CONFIG_REPLY = 8,
    SET_CONFIG       = 9,
    PACKET_IN        = 10,
    FLOW_REMOVED     = 11,
    PORT_STATUS      = 12,
    PACKET_OUT       = 13,
    FLOW_MOD         = 14,
    GROUP_MOD        = 15,
    PORT_MOD         = 16,
    TABLE_MOD        = 17,
    MULTIPART_REPLY  = 19,
    BARRIER_REPLY    = 21,
    ROLE_REQUEST     = 24,
    ROLE_REPLY       = 25,
    METER_MOD        = 29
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
    varbit<320> bytes;
}

header ofp_header_t {
    bit<8>    version;
    OfpType_t type;
    bit<16>   length;
    bit<32>   xid;
}

// A message, its body read whole, so that it is sent on as it came.
header ofp_message_t {
    bit<8>        version;
    OfpType_t     type;
    bit<16>       length;
    bit<32>       xid;
    varbit<11680> body;
}

struct headers_t {
    ethernet_t      ethernet;
    ipv4_t          ipv4;
    tcp_t           tcp;
    tcp_options_t   tcpOptions;
    ofp_message_t[4] messages;
}

struct verdict_t {
    bool   forbidden;
    bool   packetIn;
}

struct metadata_t {
    // Every message of the segment was read.
    bool      complete;
    bit<16>   left;
    bit<16>   length;
    bit<8>    datapath;
    verdict_t verdict;
}

parser OfParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.complete = false;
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
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        pkt.extract(hdr.tcpOptions, ((bit<32>)hdr.tcp.dataOffset - 5) * 32);
        meta.left = hdr.ipv4.totalLen - 20 - ((bit<16>)hdr.tcp.dataOffset << 2);
        transition select(hdr.tcp.dstPort) {
            OPENFLOW_PORT: next_message;
            default: accept;
        }
    }
    state next_message {
        transition select(meta.left) {
            0: all_read;
            1 .. 7: accept;      // a header split over segments
            default: parse_message;
        }
    }
    state parse_message {
        ofp_header_t next = pkt.lookahead<ofp_header_t>();
        meta.length = next.length;
        transition select(next.length) {
            0 .. 7: accept;
            default: check_length;
        }
    }
    state check_length {
        transition select(meta.length <= meta.left) {
            true: take_message;
            false: accept;       // the body goes on in the next segment
        }
    }
    state take_message {
        pkt.extract(hdr.messages.next, ((bit<32>)meta.length - 8) * 8);
        meta.left = meta.left - meta.length;
        transition select(hdr.messages.lastIndex) {
            3: last_message;
            default: next_message;
        }
    }
    state last_message {
        transition select(meta.left) {
            0: all_read;
            default: accept;
        }
    }
    state all_read {
        meta.complete = true;
        transition accept;
    }
}

// The checks of the message at one place of the stack.
control MessageCheck(in ofp_message_t[4] messages, inout verdict_t verdict)(bit<32> index) {
    action from_switch() {}
    action from_controller() {
        verdict.forbidden = true;
    }
    action carries_packet_in() {
        verdict.packetIn = true;
    }
    table direction {
        key = {
            messages[index].type : exact @name("type");
        }
        actions = { from_switch; from_controller; carries_packet_in; }
        const entries = {
            OfpType_t.FEATURES_REQUEST : from_controller();
            OfpType_t.SET_CONFIG       : from_controller();
            OfpType_t.PACKET_OUT       : from_controller();
            OfpType_t.FLOW_MOD         : from_controller();
            OfpType_t.GROUP_MOD        : from_controller();
            OfpType_t.PORT_MOD         : from_controller();
            OfpType_t.TABLE_MOD        : from_controller();
            OfpType_t.ROLE_REQUEST     : from_controller();
            OfpType_t.METER_MOD        : from_controller();
            OfpType_t.PACKET_IN        : carries_packet_in();
        }
        const default_action = from_switch();
    }

    apply {
        if (messages[index].isValid()) {
            if (messages[index].type != OfpType_t.HELLO &&
                messages[index].version != 4 && messages[index].version != 6) {
                verdict.forbidden = true;
            }
            direction.apply();
        }
    }
}

control OfControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    MessageCheck(0) first;
    MessageCheck(1) second;
    MessageCheck(2) third;
    MessageCheck(3) fourth;
    Meter<bit<8>>(256, PNA_MeterType_t.PACKETS) packetInRate;
    Counter<bit<32>, bit<1>>(2, PNA_CounterType_t.PACKETS) refused;

    action datapath(bit<8> id) {
        meta.datapath = id;
    }
    table switches {
        key = {
            hdr.ipv4.srcAddr : lpm;
        }
        actions = { datapath; NoAction; }
        const default_action = NoAction();
        size = 128;
    }

    apply {
        send_to_port(CHANNEL_VPORT);
        if (!hdr.tcp.isValid() || hdr.tcp.dstPort != OPENFLOW_PORT) {
            exit;
        }
        if (switches.apply().miss) {
            refused.count(0);
            drop_packet();
            exit;
        }
        if (!meta.complete) {
            exit;
        }
        meta.verdict.forbidden = false;
        meta.verdict.packetIn = false;
        first.apply(hdr.messages, meta.verdict);
        second.apply(hdr.messages, meta.verdict);
        third.apply(hdr.messages, meta.verdict);
        fourth.apply(hdr.messages, meta.verdict);
        if (meta.verdict.forbidden) {
            refused.count(1);
            drop_packet();
        } else if (meta.verdict.packetIn &&
                   packetInRate.execute(meta.datapath) != PNA_MeterColor_t.GREEN) {
            send_to_port(SLOW_VPORT);
        }
    }
}

control OfDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(OfParser(), OfControl(), OfDeparser()) main;
