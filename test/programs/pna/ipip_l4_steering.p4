// A tunnel endpoint on the PNA NIC that steers IP-in-IP traffic (IPv4 or
// IPv6 inside IPv4) to host queues by the inner flow's transport ports.
// The parser is built of three nested sub-parsers: the outer IPv4 header,
// the inner network header it carries, and the inner transport ports.
// The control is built the same way: a steering control applies a flow
// classifier, which applies a port bucketer. Flows of a known service go
// to the service's vport, decapsulated; the others are spread over the
// default queues by a hash of their ports, and counted per bucket in a
// register.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_IPIP = 4;
const bit<8>  PROTO_IPV6 = 41;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const PortId_t UPLINK = (PortId_t)0;
const PortId_t SLOW_PATH = (PortId_t)254;

typedef bit<4> Bucket_t;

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

header ipv6_t {
    bit<4>   version;
    bit<6>   dscp;
    bit<2>   ecn;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct inner_t {
    ipv4_t  v4;
    ipv6_t  v6;
    ports_t ports;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     outer;
    inner_t    inner;
}

struct flow_t {
    bit<8>  proto;
    bit<16> srcPort;
    bit<16> dstPort;
    bool    fragment;
}

struct metadata_t {
    flow_t   flow;
    Bucket_t bucket;
    bool     known;
    PortId_t vport;
}

error {
    InnerFragment
}

// The inner transport ports, for TCP and UDP only.
parser L4Ports(packet_in pkt, out ports_t ports, in bit<8> proto) {
    state start {
        transition select(proto) {
            PROTO_TCP: parse_ports;
            PROTO_UDP: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(ports);
        transition accept;
    }
}

// The inner network header; a fragment of IPv4 has no ports past the first.
parser InnerIp(packet_in pkt, inout inner_t inner, inout flow_t flow, in bit<8> outerProto) {
    L4Ports() l4;
    state start {
        transition select(outerProto) {
            PROTO_IPIP: parse_v4;
            PROTO_IPV6: parse_v6;
            default: accept;
        }
    }
    state parse_v4 {
        pkt.extract(inner.v4);
        flow.proto = inner.v4.protocol;
        flow.fragment = inner.v4.fragOffset != 0;
        transition select(inner.v4.fragOffset) {
            0: ports;
            default: accept;
        }
    }
    state parse_v6 {
        pkt.extract(inner.v6);
        flow.proto = inner.v6.nextHdr;
        transition ports;
    }
    state ports {
        l4.apply(pkt, inner.ports, flow.proto);
        transition accept;
    }
}

// The outer IPv4 header and, for IP-in-IP, what it carries.
parser OuterIp(packet_in pkt, out ipv4_t outer, inout inner_t inner, inout flow_t flow) {
    InnerIp() tunnelled;
    state start {
        pkt.extract(outer);
        transition select(outer.protocol) {
            PROTO_IPIP: tunnel;
            PROTO_IPV6: tunnel;
            default: accept;
        }
    }
    state tunnel {
        tunnelled.apply(pkt, inner, flow, outer.protocol);
        transition accept;
    }
}

parser SteeringParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                      in pna_main_parser_input_metadata_t istd) {
    OuterIp() ip;
    state start {
        meta.flow.proto = 0;
        meta.flow.fragment = false;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ip;
            default: accept;
        }
    }
    state parse_ip {
        ip.apply(pkt, hdr.outer, hdr.inner, meta.flow);
        transition accept;
    }
}

// Spreads flows over the buckets by their ports, and counts each bucket.
control PortBucketer(in flow_t flow, out Bucket_t bucket) {
    Hash<Bucket_t>(PNA_HashAlgorithm_t.CRC16) portHash;
    Register<bit<32>, Bucket_t>(16) perBucket;
    apply {
        bucket = portHash.get_hash((Bucket_t)0, { flow.proto, flow.srcPort, flow.dstPort },
                                   (Bucket_t)15);
        perBucket.write(bucket, perBucket.read(bucket) + 1);
    }
}

// Services are named by the inner destination port and protocol; flows of
// no service are bucketed.
control FlowClassifier(inout metadata_t meta) {
    PortBucketer() bucketer;
    action to_service(PortId_t vport) {
        meta.known = true;
        meta.vport = vport;
    }
    action no_service() {
        meta.known = false;
    }
    table services {
        key = {
            meta.flow.proto: exact @name("proto");
            meta.flow.dstPort: range @name("dst_port");
        }
        actions = { to_service; no_service; }
        const default_action = no_service();
        size = 256;
    }
    apply {
        if (meta.flow.fragment) {
            // Fragments past the first have no ports: they share one bucket.
            meta.flow.srcPort = 0;
            meta.flow.dstPort = 0;
        }
        switch (services.apply().action_run) {
            no_service: {
                bucketer.apply(meta.flow, meta.bucket);
            }
            default: {
                meta.bucket = 0;
            }
        }
    }
}

control SteeringControl(inout headers_t hdr, inout metadata_t meta,
                        in pna_main_input_metadata_t istd,
                        inout pna_main_output_metadata_t ostd) {
    FlowClassifier() classifier;

    action to_queue(PortId_t port) {
        send_to_port(port);
    }
    table queues {
        key = { meta.bucket: exact @name("bucket"); }
        actions = { to_queue; }
        default_action = to_queue(SLOW_PATH);
        size = 16;
    }

    apply {
        meta.known = false;
        meta.bucket = 0;
        if (istd.parser_error != error.NoError) {
            send_to_port(SLOW_PATH);
            return;
        }
        if (!hdr.inner.v4.isValid() && !hdr.inner.v6.isValid()) {
            // Not tunnelled: from the hosts to the uplink.
            if (istd.input_port != UPLINK) send_to_port(UPLINK);
            else send_to_port(SLOW_PATH);
            return;
        }
        meta.flow.srcPort = hdr.inner.ports.isValid() ? hdr.inner.ports.srcPort : 16w0;
        meta.flow.dstPort = hdr.inner.ports.isValid() ? hdr.inner.ports.dstPort : 16w0;
        classifier.apply(meta);
        if (meta.known) {
            // Decapsulated for the service: the inner header follows the
            // Ethernet header directly.
            hdr.outer.setInvalid();
            hdr.ethernet.etherType = hdr.inner.v4.isValid() ? ETHERTYPE_IPV4 : 16w0x86DD;
            send_to_port(meta.vport);
        } else {
            queues.apply();
        }
    }
}

control SteeringDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                         in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer);
        pkt.emit(hdr.inner.v4);
        pkt.emit(hdr.inner.v6);
        pkt.emit(hdr.inner.ports);
    }
}

PNA_NIC(SteeringParser(), SteeringControl(), SteeringDeparser()) main;
