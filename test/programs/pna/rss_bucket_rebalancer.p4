// Receive-side scaling whose indirection table a load balancer on the host
// keeps rebalancing (in the manner of RSS++). Each IPv4 or IPv6 flow is
// hashed into one of 512 buckets, and the indirection table names the
// receive queue's vport of each bucket. To move buckets between cores the
// balancer needs the load of each one: registers add up the packets and
// the bytes of each bucket, and a sample of one packet in sixteen (drawn
// at random) stamps the bucket's last-sampled time, from which the
// balancer tells idle buckets, which move for free, from busy ones.
// Buckets the balancer is moving are marked in a register; their packets
// are counted as moved so that it knows when the old queue has drained.
// Non-IP traffic goes to queue 0.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const PortId_t DEFAULT_QUEUE = (PortId_t)32w0x200;

typedef bit<9> Bucket_t;
const bit<32> BUCKETS = 512;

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

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
    ports_t    ports;
}

// What the hash reads: IPv6 addresses are folded to 32 bits, so that both
// families share one form.
struct flow_key_t {
    bit<32> src;
    bit<32> dst;
    bit<8>  proto;
    bit<16> sport;
    bit<16> dport;
}

struct metadata_t {
    flow_key_t key;
    bit<32>    bytes;
    Bucket_t   bucket;
}

parser RssParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.key.src = hdr.ipv4.srcAddr;
        meta.key.dst = hdr.ipv4.dstAddr;
        meta.key.proto = hdr.ipv4.protocol;
        meta.bytes = (bit<32>)hdr.ipv4.totalLen;
        // Fragments hash on their addresses only, as every fragment must.
        transition select(hdr.ipv4.ihl, hdr.ipv4.flags[0:0], hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, 0, PROTO_TCP): parse_ports;
            (5, 0, 0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.key.src = hdr.ipv6.srcAddr[127:96] ^ hdr.ipv6.srcAddr[95:64] ^
                       hdr.ipv6.srcAddr[63:32] ^ hdr.ipv6.srcAddr[31:0];
        meta.key.dst = hdr.ipv6.dstAddr[127:96] ^ hdr.ipv6.dstAddr[95:64] ^
                       hdr.ipv6.dstAddr[63:32] ^ hdr.ipv6.dstAddr[31:0];
        meta.key.proto = hdr.ipv6.nextHdr;
        meta.bytes = (bit<32>)hdr.ipv6.payloadLen + 40;
        transition select(hdr.ipv6.nextHdr) {
            PROTO_TCP: parse_ports;
            PROTO_UDP: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        meta.key.sport = hdr.ports.srcPort;
        meta.key.dport = hdr.ports.dstPort;
        transition accept;
    }
}

control RssControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Hash<Bucket_t>(PNA_HashAlgorithm_t.CRC32) bucketHash;
    Random<bit<4>>(0, 15) sampler;
    @name("bucket_packets") Register<bit<32>, Bucket_t>(BUCKETS) bucketPackets;
    @name("bucket_bytes") Register<bit<64>, Bucket_t>(BUCKETS) bucketBytes;
    @name("bucket_sampled_at") Register<bit<64>, Bucket_t>(BUCKETS) bucketSampledAt;
    @name("bucket_moving") Register<bit<1>, Bucket_t>(BUCKETS) bucketMoving;
    @name("moved_packets") Register<bit<32>, Bucket_t>(BUCKETS) movedPackets;

    action to_queue(PortId_t vport) {
        send_to_port(vport);
    }
    @name("indirection") table indirection {
        key = { meta.bucket : exact @name("bucket"); }
        actions = { to_queue; }
        default_action = to_queue(DEFAULT_QUEUE);
        size = BUCKETS;
    }

    apply {
        if (!hdr.ipv4.isValid() && !hdr.ipv6.isValid()) {
            send_to_port(DEFAULT_QUEUE);
            exit;
        }
        meta.bucket = bucketHash.get_hash(meta.key);
        indirection.apply();
        bucketPackets.write(meta.bucket, bucketPackets.read(meta.bucket) + 1);
        bucketBytes.write(meta.bucket, bucketBytes.read(meta.bucket) + (bit<64>)meta.bytes);
        if (sampler.read() == 0) {
            bucketSampledAt.write(meta.bucket, (bit<64>)istd.timestamp);
        }
        if (bucketMoving.read(meta.bucket) == 1) {
            movedPackets.write(meta.bucket, movedPackets.read(meta.bucket) + 1);
        }
    }
}

control RssDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(RssParser(), RssControl(), RssDeparser()) main;
