// Anti-replay front end for IPsec Authentication Header traffic on a NIC.
// AH (protocol 51) is found after IPv4 or IPv6, kept in one header union. The
// SA table maps an SPI, per address family, to an SA slot and the crypto
// queue (vport) that holds its keys. For each slot a register keeps the
// highest sequence number seen: a packet that does not move it forward is a
// replay (or reordered beyond what the NIC tracks) and goes to the host's
// slow path, which keeps the full window; a new highest number is written
// back and the packet goes to its queue. An SPI the table does not know, or
// an AH whose length cannot hold a 96-bit ICV, goes to the host as well.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_AH = 51;
const PortId_t SLOW_PATH_VPORT = (PortId_t)32w0x100;

typedef bit<8> SaSlot_t;

enum bit<2> Verdict_t {
    UNKNOWN_SA = 0,
    FRESH      = 1,
    REPLAY     = 2,
    MALFORMED  = 3
}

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

header_union ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

header ah_t {
    bit<8>  nextHdr;
    bit<8>  payloadLen;
    bit<16> reserved;
    bit<32> spi;
    bit<32> seq;
}

struct headers_t {
    ethernet_t ethernet;
    ip_t       ip;
    ah_t       ah;
}

struct metadata_t {
    SaSlot_t  slot;
    PortId_t  queue;
    Verdict_t verdict;
}

// Length of the whole AH in bytes: the field counts 32-bit words minus two.
bit<16> ah_bytes(in bit<8> payloadLen) {
    return ((bit<16>)payloadLen + 2) << 2;
}

parser AhParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        pkt.extract(hdr.ip.v4);
        transition select(hdr.ip.v4.ihl, hdr.ip.v4.fragOffset, hdr.ip.v4.protocol) {
            (5, 0, PROTO_AH): parse_ah;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ip.v6);
        transition select(hdr.ip.v6.nextHdr) {
            PROTO_AH: parse_ah;
            default: accept;
        }
    }
    state parse_ah {
        pkt.extract(hdr.ah);
        transition accept;
    }
}

control AhControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, SaSlot_t>(256) highest_seq;
    Counter<bit<64>, bit<2>>(4, PNA_CounterType_t.PACKETS_AND_BYTES) verdicts;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) sa_hits;

    action sa(SaSlot_t slot, PortId_t queue) {
        meta.slot = slot;
        meta.queue = queue;
        meta.verdict = Verdict_t.FRESH;
    }
    action no_sa() {
        meta.verdict = Verdict_t.UNKNOWN_SA;
    }
    table sas {
        key = {
            hdr.ah.spi          : exact @name("spi");
            hdr.ip.v6.isValid() : exact @name("is_v6");
        }
        actions = { sa; @defaultonly no_sa; }
        default_action = no_sa();
        pna_direct_counter = sa_hits;
        size = 16384;
    }

    apply {
        if (!hdr.ah.isValid()) {
            send_to_port(SLOW_PATH_VPORT);
            return;
        }
        if (ah_bytes(hdr.ah.payloadLen) < 24) {
            meta.verdict = Verdict_t.MALFORMED;
        } else {
            sas.apply();
        }
        if (meta.verdict == Verdict_t.FRESH) {
            bit<32> highest = highest_seq.read(meta.slot);
            if (hdr.ah.seq > highest) {
                highest_seq.write(meta.slot, hdr.ah.seq);
            } else {
                meta.verdict = Verdict_t.REPLAY;
            }
        }
        verdicts.count((bit<2>)meta.verdict);
        if (meta.verdict == Verdict_t.FRESH) {
            send_to_port(meta.queue);
        } else {
            send_to_port(SLOW_PATH_VPORT);
        }
    }
}

control AhDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ip);
        pkt.emit(hdr.ah);
    }
}

PNA_NIC(AhParser(), AhControl(), AhDeparser()) main;
