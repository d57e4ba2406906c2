// Receive-side steering of a server NIC that keeps the fragments of a
// datagram on its flow's queue. A TCP or UDP packet's addresses and ports
// are hashed to one of 128 buckets, and an indirection table that the
// driver fills maps each bucket to a receive queue (a host vport). Later
// fragments carry no ports: the first fragment of a datagram records its
// bucket in a register slot picked by a hash of the addresses, the
// protocol and the datagram's identification, and the later fragments
// (IPv4 fragment offsets, IPv6 fragment headers) take their bucket from
// there. Other IP packets are hashed on their addresses alone; non-IP
// frames go to queue 0. Each queue counts what it gets, and what the host
// sends goes to the wire.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<8>  PROTO_IPV6_FRAGMENT = 44;
const PortId_t UPLINK = (PortId_t) 32w0;
const bit<32> FIRST_QUEUE_VPORT = 0x100;

typedef bit<7> Bucket_t;
typedef bit<4> Queue_t;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
    bit<16> totalLen;
    bit<16> identification;
    bit<1>  reserved;
    bit<1>  df;
    bit<1>  mf;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header ipv6_fragment_t {
    bit<8>  nextHdr;
    bit<8>  reserved;
    bit<13> fragOffset;
    bit<2>  res;
    bit<1>  mf;
    bit<32> identification;
}

header_union ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t      eth;
    ip_t            ip;
    ipv6_fragment_t frag6;
    ports_t         ports;
}

struct meta_t {
    bit<8>   protocol;
    bool     fragment;
    bool     first_fragment;
    bit<32>  datagram_id;
    Bucket_t bucket;
    Queue_t  queue;
}

parser RssParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ip.v4);
        meta.protocol = hdr.ip.v4.protocol;
        meta.fragment = hdr.ip.v4.mf == 1 || hdr.ip.v4.fragOffset != 0;
        meta.first_fragment = hdr.ip.v4.mf == 1 && hdr.ip.v4.fragOffset == 0;
        meta.datagram_id = 16w0 ++ hdr.ip.v4.identification;
        transition select(hdr.ip.v4.ihl, hdr.ip.v4.fragOffset) {
            (5, 0): parse_l4;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ip.v6);
        meta.protocol = hdr.ip.v6.nextHdr;
        transition select(hdr.ip.v6.nextHdr) {
            PROTO_IPV6_FRAGMENT: parse_fragment;
            default: parse_l4;
        }
    }
    state parse_fragment {
        pkt.extract(hdr.frag6);
        meta.protocol = hdr.frag6.nextHdr;
        meta.fragment = true;
        meta.first_fragment = hdr.frag6.fragOffset == 0;
        meta.datagram_id = hdr.frag6.identification;
        transition select(hdr.frag6.fragOffset) {
            0: parse_l4;
            default: accept;
        }
    }
    state parse_l4 {
        transition select(meta.protocol) {
            PROTO_TCP: parse_ports;
            PROTO_UDP: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

control RssControl(inout headers_t hdr, inout meta_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Hash<Bucket_t>(PNA_HashAlgorithm_t.CRC32) flow_hash;
    Hash<bit<12>>(PNA_HashAlgorithm_t.CRC32) datagram_hash;
    Register<Bucket_t, bit<12>>(4096) datagram_bucket;
    Counter<bit<32>, Queue_t>(16, PNA_CounterType_t.PACKETS_AND_BYTES) queue_traffic;

    action to_queue(Queue_t queue) {
        meta.queue = queue;
    }

    table indirection {
        key = { meta.bucket : exact @name("bucket"); }
        actions = { to_queue; }
        const default_action = to_queue(0);
        size = 128;
    }

    apply {
        if (istd.input_port != UPLINK) {
            send_to_port(UPLINK);
            return;
        }
        bit<12> slot = 0;
        if (hdr.ip.v4.isValid()) {
            if (meta.fragment) {
                slot = datagram_hash.get_hash({ hdr.ip.v4.srcAddr, hdr.ip.v4.dstAddr,
                                                meta.protocol, meta.datagram_id });
            }
            if (hdr.ports.isValid()) {
                meta.bucket = flow_hash.get_hash({ hdr.ip.v4.srcAddr, hdr.ip.v4.dstAddr,
                                                   meta.protocol, hdr.ports.srcPort,
                                                   hdr.ports.dstPort });
            } else {
                meta.bucket = flow_hash.get_hash({ hdr.ip.v4.srcAddr, hdr.ip.v4.dstAddr });
            }
        } else if (hdr.ip.v6.isValid()) {
            if (meta.fragment) {
                slot = datagram_hash.get_hash({ hdr.ip.v6.srcAddr, hdr.ip.v6.dstAddr,
                                                meta.protocol, meta.datagram_id });
            }
            if (hdr.ports.isValid()) {
                meta.bucket = flow_hash.get_hash({ hdr.ip.v6.srcAddr, hdr.ip.v6.dstAddr,
                                                   meta.protocol, hdr.ports.srcPort,
                                                   hdr.ports.dstPort });
            } else {
                meta.bucket = flow_hash.get_hash({ hdr.ip.v6.srcAddr, hdr.ip.v6.dstAddr });
            }
        }
        if (meta.fragment) {
            if (meta.first_fragment) {
                datagram_bucket.write(slot, meta.bucket);
            } else {
                meta.bucket = datagram_bucket.read(slot);
            }
        }
        if (hdr.ip.v4.isValid() || hdr.ip.v6.isValid()) {
            indirection.apply();
        }
        queue_traffic.count(meta.queue);
        send_to_port((PortId_t) (FIRST_QUEUE_VPORT + (bit<32>) meta.queue));
    }
}

control RssDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ip);
        pkt.emit(hdr.frag6);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(RssParser(), RssControl(), RssDeparser()) main;
