// Hop-count filtering of spoofed IPv4 traffic on a server's NIC. A spoofer
// picks the source address but not the number of routers between it and
// the server, which shows in the TTL that arrives: the initial TTL is one
// of 64, 128 or 255, so the hop count is the distance from the next of
// those at or above the TTL. The NIC learns the hop count of each source
// /24 (hashed into a register) from packets of established TCP
// connections only, since a handshake cannot be completed from a spoofed
// address, and checks every other packet against it. Whether a mismatch
// beyond the tolerance is dropped or only counted is the operator's
// setting (a table without key whose default action the controller sets).
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  TCP_SYN = 0x02;
const bit<8>  TCP_RST = 0x04;
const bit<8>  TCP_ACK = 0x10;

const PortId_t HOST_PORT = (PortId_t)32w0xf0;

typedef bit<12> Bucket_t;

enum bit<2> Verdict_t {
    UNKNOWN  = 0,
    MATCH    = 1,
    MISMATCH = 2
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

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    tcp_t      tcp;
}

struct metadata_t {
    bit<8>    tolerance;
    bool      enforce;
    Verdict_t verdict;
}

parser HcfParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition accept;
    }
}

// The routers passed, from the initial TTL the sender most likely used.
bit<8> hops_from_ttl(in bit<8> ttl) {
    if (ttl <= 64) {
        return 64 - ttl;
    } else if (ttl <= 128) {
        return 128 - ttl;
    }
    return 255 - ttl;
}

control HcfControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    // The learned hop count plus one; 0 while nothing is learned.
    Register<bit<8>, Bucket_t>(4096) learned;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) bucketHash;
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS_AND_BYTES) verdicts;

    action configure(bit<8> tolerance, bit<1> enforce) {
        meta.tolerance = tolerance;
        meta.enforce = enforce == 1;
    }
    table settings {
        actions = { configure; }
        default_action = configure(1, 0);
    }

    apply {
        send_to_port(HOST_PORT);
        if (!hdr.ipv4.isValid()) {
            return;
        }
        settings.apply();
        Bucket_t bucket = bucketHash.get_hash({ hdr.ipv4.srcAddr[31:8] })[11:0];
        bit<8> hops = hops_from_ttl(hdr.ipv4.ttl);
        bit<8> known = learned.read(bucket);
        bool established = hdr.tcp.isValid() &&
                           (hdr.tcp.flags & (TCP_SYN | TCP_RST | TCP_ACK)) == TCP_ACK;
        if (established) {
            learned.write(bucket, hops + 1);
            meta.verdict = Verdict_t.MATCH;
        } else if (known == 0) {
            meta.verdict = Verdict_t.UNKNOWN;
        } else {
            bit<8> expected = known - 1;
            bit<8> distance = hops > expected ? hops - expected : expected - hops;
            meta.verdict = distance <= meta.tolerance ? Verdict_t.MATCH : Verdict_t.MISMATCH;
        }
        verdicts.count((bit<2>)meta.verdict);
        if (meta.verdict == Verdict_t.MISMATCH && meta.enforce) {
            drop_packet();
        }
    }
}

control HcfDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(HcfParser(), HcfControl(), HcfDeparser()) main;
