// An in-network traffic classifier on the PNA NIC: a decision tree that a
// trainer on the host compiles into tables. Each feature of a packet (the
// IPv4 length, the TTL, the destination port, the TCP flags) is coded by
// its own range table into the number of the interval between the tree's
// thresholds on that feature; the leaf table then matches the codes, with
// masks, and names the class. The trainer loads a new tree beside the old
// one and switches a register that says which model is live, so that
// packets never see half a tree. Benign packets go on to the host; scans
// are marked and copied to the analyser; floods are dropped; suspected
// exfiltration is sent to the inspection vport. Each class is counted.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
const PortId_t INSPECT_VPORT = (PortId_t)32w0x1f0;

typedef bit<4> Code_t;

enum bit<8> TrafficClass_t {
    BENIGN = 0,
    SCAN   = 1,
    FLOOD  = 2,
    EXFIL  = 3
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

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

header tcp_rest_t {
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ports_t    ports;
    tcp_rest_t tcp;
}

struct features_t {
    bit<16> length;
    bit<16> ttl;
    bit<16> dstPort;
    bit<16> tcpFlags;
}

struct codes_t {
    Code_t length;
    Code_t ttl;
    Code_t dstPort;
    Code_t tcpFlags;
}

struct metadata_t {
    features_t     f;
    codes_t        c;
    bit<1>         model;
    TrafficClass_t cls;
}

parser TreeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_tcp;
            (0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.ports);
        pkt.extract(hdr.tcp);
        transition accept;
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

// Codes one feature into the interval of the live model's thresholds it
// falls in; a value the trainer gave no interval gets `unseen`.
control RangeCoder(in bit<1> model, in bit<16> value, out Code_t code)(Code_t unseen) {
    action set_code(Code_t c) {
        code = c;
    }
    action no_code() {
        code = unseen;
    }
    table bands {
        key = {
            model : exact @name("model");
            value : range @name("value");
        }
        actions = { set_code; no_code; }
        default_action = no_code();
        size = 64;
    }
    apply {
        bands.apply();
    }
}

control TreeControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    @name("live_model") Register<bit<1>, bit<1>>(1) liveModel;
    Counter<bit<32>, TrafficClass_t>(4, PNA_CounterType_t.PACKETS_AND_BYTES) perClass;

    RangeCoder(4w15) lengthCoder;
    RangeCoder(4w15) ttlCoder;
    RangeCoder(4w0) portCoder;
    RangeCoder(4w0) flagsCoder;

    action leaf(TrafficClass_t cls) {
        meta.cls = cls;
    }
    @name("leaves") table leaves {
        key = {
            meta.model      : exact @name("model");
            meta.c.length   : ternary @name("length");
            meta.c.ttl      : ternary @name("ttl");
            meta.c.dstPort  : ternary @name("dst_port");
            meta.c.tcpFlags : ternary @name("tcp_flags");
        }
        actions = { leaf; }
        default_action = leaf(TrafficClass_t.BENIGN);
        size = 1024;
    }

    action benign() {
        send_to_port(HOST_VPORT);
    }
    action scan() {
        hdr.ipv4.dscp = 8;
        send_to_port(HOST_VPORT);
        mirror_packet((MirrorSlotId_t)8w0, (MirrorSessionId_t)16w3);
    }
    action flood() {
        drop_packet();
    }
    action exfil() {
        send_to_port(INSPECT_VPORT);
    }
    @name("verdicts") table verdicts {
        key = { meta.cls : exact @name("class"); }
        actions = { benign; scan; flood; exfil; }
        const entries = {
            TrafficClass_t.BENIGN : benign();
            TrafficClass_t.SCAN   : scan();
            TrafficClass_t.FLOOD  : flood();
            TrafficClass_t.EXFIL  : exfil();
        }
        const default_action = benign();
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            send_to_port(HOST_VPORT);
            exit;
        }
        meta.model = liveModel.read(0);
        meta.f.length = hdr.ipv4.totalLen;
        meta.f.ttl = (bit<16>)hdr.ipv4.ttl;
        if (hdr.ports.isValid()) {
            meta.f.dstPort = hdr.ports.dstPort;
        }
        if (hdr.tcp.isValid()) {
            meta.f.tcpFlags = (bit<16>)hdr.tcp.flags;
        }
        lengthCoder.apply(meta.model, meta.f.length, meta.c.length);
        ttlCoder.apply(meta.model, meta.f.ttl, meta.c.ttl);
        portCoder.apply(meta.model, meta.f.dstPort, meta.c.dstPort);
        flagsCoder.apply(meta.model, meta.f.tcpFlags, meta.c.tcpFlags);
        leaves.apply();
        perClass.count(meta.cls);
        verdicts.apply();
    }
}

control TreeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                 hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                 hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                 hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(TreeParser(), TreeControl(), TreeDeparser()) main;
