// A guard for an MQTT-SN gateway serving battery-powered sensors over UDP
// (port 1884). A sensor's CONNECT goes to the gateway's control port, whose
// software enters the sensor (address and port) in a table of clients with
// an idle timeout; the sensor's other messages are accepted only while it
// is in the table, and each pass restarts its timer. QoS -1 publishes
// (no connection at all) come only from the sensor networks listed for
// them, and a CONNECT with a protocol id other than 1 is refused. The MQTT-SN length is one
// byte, or 0x01 followed by two bytes: a header union holds either form.
#include <core.p4>
#include <pna.p4>

const bit<16> MQTTSN_PORT = 1884;

enum bit<8> MsgType_t {
    CONNECT = 0x04, REGISTER = 0x0A, PUBLISH = 0x0C, SUBSCRIBE = 0x12,
    PINGREQ = 0x16, DISCONNECT = 0x18
}

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
header short_len_t { bit<8> length; MsgType_t msgType; }
header long_len_t { bit<8> marker; bit<16> length; MsgType_t msgType; }
header_union mqttsn_len_t { short_len_t short; long_len_t long; }
// Flags of CONNECT and PUBLISH; CONNECT goes on with protocol id and duration.
header flags_t { bit<1> dup; bit<2> qos; bit<1> retain; bit<1> will; bit<1> clean; bit<2> topicIdType; }
header connect_t { bit<8> protocolId; bit<16> duration; }
struct headers_t {
    ethernet_t ethernet; ipv4_t ipv4; udp_t udp; mqttsn_len_t len; flags_t flags; connect_t connect;
}

struct metadata_t { MsgType_t msgType; bit<16> client_id; }

parser SnParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            0x0800: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, 17): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            MQTTSN_PORT: parse_len;
            default: accept;
        }
    }
    state parse_len {
        transition select(pkt.lookahead<bit<8>>()) {
            0x01: long_form;
            0x00: accept;           // no valid message has length 0
            default: short_form;
        }
    }
    state short_form {
        pkt.extract(hdr.len.short);
        meta.msgType = hdr.len.short.msgType;
        transition after_len;
    }
    state long_form {
        pkt.extract(hdr.len.long);
        meta.msgType = hdr.len.long.msgType;
        transition after_len;
    }
    state after_len {
        transition select(meta.msgType) {
            MsgType_t.CONNECT: parse_connect;
            MsgType_t.PUBLISH: parse_flags;
            default: accept;
        }
    }
    state parse_connect {
        pkt.extract(hdr.flags);
        pkt.extract(hdr.connect);
        transition accept;
    }
    state parse_flags {
        pkt.extract(hdr.flags);
        transition accept;
    }
}

control SnControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<8>>(32, PNA_CounterType_t.PACKETS) by_type;

    action client(bit<16> id) {
        meta.client_id = id;
        restart_expire_timer();
    }
    table clients {
        key = {
            hdr.ipv4.src    : exact @name("addr");
            hdr.udp.srcPort : exact @name("port");
        }
        actions = { @tableonly client; @defaultonly NoAction; }
        const default_action = NoAction();
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = 16384;
    }

    action qos_minus_one_ok() { }
    table sensor_nets {
        key = { hdr.ipv4.src : lpm @name("src"); }
        actions = { qos_minus_one_ok; NoAction; }
        const default_action = NoAction();
        size = 64;
    }

    apply {
        if (!hdr.len.short.isValid() && !hdr.len.long.isValid()) {
            send_to_port((PortId_t)0);
            return;
        }
        by_type.count((bit<8>)meta.msgType & 31);
        if (meta.msgType == MsgType_t.CONNECT) {
            if (hdr.connect.protocolId != 0x01) {
                drop_packet();
                return;
            }
            send_to_port((PortId_t)0);      // the gateway's control port
            return;
        }
        if (meta.msgType == MsgType_t.PUBLISH && hdr.flags.qos == 3) {
            if (!sensor_nets.apply().hit) {
                drop_packet();
                return;
            }
        } else if (!clients.apply().hit) {
            drop_packet();
            return;
        }
        send_to_port((PortId_t)2);
    }
}

control SnDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(SnParser(), SnControl(), SnDeparser()) main;
