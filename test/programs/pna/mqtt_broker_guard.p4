// A front door for an MQTT broker on the PNA NIC. MQTT over TCP to the
// broker's ports is parsed past the fixed header and remaining length; for
// CONNECT (3.1, 3.1.1 or 5) the level, flags and keep-alive, for PUBLISH
// the topic's first octets. Malformed flags, unknown levels and client
// publishes into "$SYS/" are dropped. A session is learnt from its first
// packet, remembering whether that was a CONNECT, so that a connection
// that skips the handshake stays blocked; the keep-alive picks the entry's
// expiry. CONNECT bursts per source are metered and reported. Packets are
// marked with a DSCP by message kind; the IPv4 checksum is checked on the
// way in and rewritten on the way out.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<32> TOPIC_SYS = 0x24535953;          // "$SYS"
const bit<32> NAME_MQTT = 0x4d515454;          // "MQTT"
const bit<48> NAME_MQISDP = 0x4d5149736470;    // "MQIsdp", MQTT 3.1
const bit<8>  CONNECT_BURST = 16;
#define BUCKETS 4096

typedef bit<12> Bucket_t;

error { Ipv4Checksum, ProtocolName }

enum bit<4> MqttType_t {
    CONNECT = 1, CONNACK = 2, PUBLISH = 3, PUBACK = 4, PUBREC = 5, PUBREL = 6,
    PUBCOMP = 7, SUBSCRIBE = 8, SUBACK = 9, UNSUBSCRIBE = 10, UNSUBACK = 11,
    PINGREQ = 12, PINGRESP = 13, DISCONNECT = 14, AUTH = 15
}

enum bit<8> Reason_t {
    OK = 0, BAD_FLAGS = 1, BAD_CONNECT = 2, BAD_LEVEL = 3, SYS_TOPIC = 4,
    NO_HANDSHAKE = 5, CONNECT_FLOOD = 6, SHORT_TOPIC = 7
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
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
    varbit<320> data;
}

header mqtt_fixed_t {
    MqttType_t type;
    bit<4>     flags;
}

header mqtt_len_t {
    bit<1> more;
    bit<7> value;
}

header mqtt_connect_t {
    bit<16> nameLen;
    bit<32> name;
    bit<8>  level;
    bit<8>  flags;
    bit<16> keepAlive;
}

// MQTT 3.1 names its protocol "MQIsdp": two more octets before the level.
header mqtt31_connect_t {
    bit<16> nameLen;
    bit<48> name;
    bit<8>  level;
    bit<8>  flags;
    bit<16> keepAlive;
}

struct connect_info_t {
    bool    present;
    bit<8>  level;
    bit<8>  flags;
    bit<16> keepAlive;
}

header mqtt_topic_t {
    bit<16> len;
    bit<32> prefix;
}

struct headers_t {
    ethernet_t       eth;
    ipv4_t           ipv4;
    tcp_t            tcp;
    tcp_options_t    tcp_opts;
    mqtt_fixed_t     fixed;
    mqtt_len_t[4]    rem_len;
    mqtt_connect_t   connect;
    mqtt31_connect_t connect31;
    mqtt_topic_t     topic;
}

struct metadata_t {
    connect_info_t        conn;
    Reason_t              reason;
    bit<1>                opened;
    ExpireTimeProfileId_t profile;
    PNA_MeterColor_t      colour;
}

parser MqttParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ip_sum;
    value_set<bit<16>>(4) broker_ports;

    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        ip_sum.clear();
        ip_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                     hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                     hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                     hdr.ipv4.hdrChecksum, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        verify(ip_sum.get() == 0, error.Ipv4Checksum);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        pkt.extract(hdr.tcp_opts, (bit<32>)(hdr.tcp.dataOffset - 5) * 32);
        transition select(hdr.tcp.dstPort) {
            broker_ports: parse_fixed;
            default: accept;
        }
    }
    state parse_fixed {
        pkt.extract(hdr.fixed);
        transition parse_length;
    }
    // At most four groups: a fifth overflows the stack and ends the parse.
    state parse_length {
        pkt.extract(hdr.rem_len.next);
        transition select(hdr.rem_len.last.more) {
            1: parse_length;
            0: parse_body;
        }
    }
    state parse_body {
        transition select(hdr.fixed.type) {
            MqttType_t.CONNECT: parse_connect;
            MqttType_t.PUBLISH: parse_topic;
            default: accept;
        }
    }
    state parse_connect {
        bit<64> peek = pkt.lookahead<bit<64>>();
        transition select(peek[63:48], peek[47:0]) {
            (4, NAME_MQTT ++ 16w0 &&& 0xffffffff0000): connect_v4;
            (6, NAME_MQISDP): connect_v3;
            default: bad_name;
        }
    }
    state connect_v4 {
        pkt.extract(hdr.connect);
        meta.conn = { true, hdr.connect.level, hdr.connect.flags, hdr.connect.keepAlive };
        transition accept;
    }
    state connect_v3 {
        pkt.extract(hdr.connect31);
        meta.conn = { true, hdr.connect31.level, hdr.connect31.flags,
                      hdr.connect31.keepAlive };
        transition accept;
    }
    state bad_name {
        verify(false, error.ProtocolName);
        transition accept;
    }
    state parse_topic {
        pkt.extract(hdr.topic);
        transition accept;
    }
}

// The remaining length in octets from its 7-bit groups, low group first.
bit<32> remaining_length(in mqtt_len_t[4] l) {
    bit<32> total = (bit<32>)l[0].value;
    if (l[1].isValid()) { total = total + ((bit<32>)l[1].value << 7); }
    if (l[2].isValid()) { total = total + ((bit<32>)l[2].value << 14); }
    if (l[3].isValid()) { total = total + ((bit<32>)l[3].value << 21); }
    return total;
}

// Counts connects per source bucket within one-second windows (2^20 us).
control ConnectWatch(in bit<32> source, in Timestamp_t now, out Bucket_t b,
                     out bool flood) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) bucket_hash;
    Register<bit<20>, Bucket_t>(BUCKETS) windows;

    apply {
        b = bucket_hash.get_hash({ source })[11:0];
        bit<20> cell = windows.read(b);
        bit<8> window = ((bit<64>)now)[27:20];
        bit<8> count = cell[19:12] == window ? cell[7:0] + 1 : 1;
        windows.write(b, window ++ 4w0 ++ count);
        flood = count > CONNECT_BURST;
    }
}

control MqttControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    ConnectWatch() watch;
    Meter<Bucket_t>(BUCKETS, PNA_MeterType_t.PACKETS) connect_rate;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) session_traffic;
    Counter<bit<64>, Reason_t>(8, PNA_CounterType_t.PACKETS) reasons;

    // The fixed header's flags must be 0010 for PUBREL, SUBSCRIBE and
    // UNSUBSCRIBE and 0000 for the others; PUBLISH carries DUP, QoS and
    // RETAIN, where QoS 3 is not allowed.
    action well_formed() {}
    action malformed() { meta.reason = Reason_t.BAD_FLAGS; }
    table fixed_flags {
        key = {
            hdr.fixed.type  : ternary @name("type");
            hdr.fixed.flags : ternary @name("flags");
        }
        actions = { well_formed; malformed; }
        const default_action = malformed();
        const entries = {
            (MqttType_t.PUBLISH, 0b0110 &&& 0b0110) : malformed();
            (MqttType_t.PUBLISH, _) : well_formed();
            (MqttType_t.PUBREL, 0b0010) : well_formed();
            (MqttType_t.SUBSCRIBE, 0b0010) : well_formed();
            (MqttType_t.UNSUBSCRIBE, 0b0010) : well_formed();
            (MqttType_t.PUBREL, _) : malformed();
            (MqttType_t.SUBSCRIBE, _) : malformed();
            (MqttType_t.UNSUBSCRIBE, _) : malformed();
            (_, 0b0000) : well_formed();
        }
        size = 16;
    }

    // Keep-alive seconds to the session's expiry profile (0: the default).
    action expire_with(ExpireTimeProfileId_t profile) { meta.profile = profile; }
    table keepalive_profiles {
        key = { meta.conn.keepAlive : range @name("keepalive"); }
        actions = { expire_with; }
        const default_action = expire_with((ExpireTimeProfileId_t)4);
        const entries = {
            1 .. 60 : expire_with((ExpireTimeProfileId_t)1);
            61 .. 600 : expire_with((ExpireTimeProfileId_t)2);
            601 .. 65535 : expire_with((ExpireTimeProfileId_t)3);
        }
        size = 8;
    }

    action session(bit<1> opened) {
        session_traffic.count();
        meta.opened = opened;
        restart_expire_timer();
    }
    action new_session() {
        session_traffic.count();
        meta.opened = meta.conn.present ? 1w1 : 1w0;
        add_entry("session", meta.opened, meta.profile);
    }
    @noWarn("ignore-prop")
    table sessions {
        key = {
            hdr.ipv4.srcAddr : exact @name("client");
            hdr.tcp.srcPort  : exact @name("client_port");
            hdr.ipv4.dstAddr : exact @name("broker");
            hdr.tcp.dstPort  : exact @name("broker_port");
        }
        actions = { @tableonly session; @defaultonly new_session; }
        const default_action = new_session();
        add_on_miss = true;
        pna_direct_counter = session_traffic;
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = 65536;
    }

    action mark(bit<6> dscp, PortId_t broker) { hdr.ipv4.dscp = dscp; send_to_port(broker); }
    table marking {
        key = {
            hdr.fixed.type       : exact @name("type");
            hdr.fixed.flags[2:1] : optional @name("qos");
        }
        actions = { mark; }
        default_action = mark(0, (PortId_t)1);
        size = 32;
    }

    apply {
        if (!hdr.fixed.isValid()) {
            marking.apply();
            return;
        }
        meta.reason = Reason_t.OK;
        meta.profile = (ExpireTimeProfileId_t)4;
        fixed_flags.apply();
        if (meta.conn.present) {
            keepalive_profiles.apply();
            // Flags: user name, password, will retain, will QoS (2), will,
            // clean start, reserved.
            bit<8> f = meta.conn.flags;
            if (f[0:0] == 1 || f[4:3] == 3 || (f[2:2] == 0 && f[5:5] == 1)) {
                meta.reason = Reason_t.BAD_CONNECT;
            } else if (meta.conn.level < 3 || meta.conn.level > 5) {
                meta.reason = Reason_t.BAD_LEVEL;
            }
            bool flood; Bucket_t b;
            watch.apply(hdr.ipv4.srcAddr, istd.timestamp, b, flood);
            meta.colour = connect_rate.execute(b);
            if (flood) {
                mirror_packet((MirrorSlotId_t)0, PNA_MIRROR_SESSION_TO_CPU);
            }
            if (flood || meta.colour == PNA_MeterColor_t.RED) {
                meta.reason = Reason_t.CONNECT_FLOOD;
            }
        }
        if (hdr.topic.isValid()) {
            if (remaining_length(hdr.rem_len) < (bit<32>)hdr.topic.len + 2) {
                meta.reason = Reason_t.SHORT_TOPIC;
            } else if (hdr.topic.len >= 4 && hdr.topic.prefix == TOPIC_SYS) {
                meta.reason = Reason_t.SYS_TOPIC;
            }
        }
        if (meta.reason == Reason_t.OK) {
            sessions.apply();
            if (meta.opened == 0) {
                meta.reason = Reason_t.NO_HANDSHAKE;
            }
        }
        reasons.count(meta.reason);
        if (meta.reason != Reason_t.OK) {
            drop_packet();
            return;
        }
        marking.apply();
    }
}

control MqttDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;

    apply {
        ip_sum.clear();
        ip_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                     hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                     hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                     hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ip_sum.get();
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcp_opts);
        pkt.emit(hdr.fixed);
        pkt.emit(hdr.rem_len);
        pkt.emit(hdr.connect);
        pkt.emit(hdr.connect31);
        pkt.emit(hdr.topic);
    }
}

PNA_NIC(MqttParser(), MqttControl(), MqttDeparser()) main;
