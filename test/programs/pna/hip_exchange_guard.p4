// Guard for a Host Identity Protocol responder (IPv4, protocol 139). The
// base exchange opens with an I1, which anyone can send, so I1s are
// limited per source with a count per window of time, kept in registers
// indexed by a CRC32 of the initiator's address: past a threshold within
// the window, further I1s go to the slow puzzle port. The association
// table, keyed by the pair of host identity tags, learns every pair it
// misses from its default action (add_entry); the learned entry records
// whether an I2 made it, and only such an established pair lets UPDATE,
// NOTIFY, CLOSE and CLOSE_ACK through: a pair first seen in one of those
// stays unestablished until its idle timeout removes it. A HIP packet of
// an unknown version or with a length that cannot hold the two tags is
// marked with an error of its own and parked.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_HIP = 139;

const bit<7> HIP_I1 = 1;
const bit<7> HIP_R1 = 2;
const bit<7> HIP_I2 = 3;
const bit<7> HIP_R2 = 4;
const bit<7> HIP_UPDATE = 16;
const bit<7> HIP_CLOSE_ACK = 19;

const bit<32> I1_LIMIT = 4;
const bit<32> WINDOW_US = 1000000;

const PortId_t HOST_PORT = (PortId_t) 32w1;
const PortId_t PUZZLE_PORT = (PortId_t) 32w2;
const PortId_t PARK_PORT = (PortId_t) 32w7;
const ExpireTimeProfileId_t ASSOC_EXPIRE = (ExpireTimeProfileId_t) 8w3;

error { BadHipVersion, BadHipLength }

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

header hip_t {
    bit<8>   nextHdr;
    bit<8>   hdrLen;       // 8-octet units after the first 8 octets
    bit<1>   zero;
    bit<7>   packetType;
    bit<4>   version;
    bit<3>   reserved;
    bit<1>   one;
    bit<16>  checksum;
    bit<16>  controls;
    bit<128> senderHit;
    bit<128> receiverHit;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    hip_t      hip;
}

struct assoc_data_t {
    bit<16> slot;
    bit<1>  established;
}

struct metadata_t {
    bit<1>  isI2;
    bit<16> assocSlot;
    bool    known;
    bit<32> bucket;
}

parser HipParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol) {
            (5, PROTO_HIP): parse_hip;
            default: accept;
        }
    }
    state parse_hip {
        pkt.extract(hdr.hip);
        verify(hdr.hip.version == 2 && hdr.hip.one == 1, error.BadHipVersion);
        verify(hdr.hip.hdrLen >= 4, error.BadHipLength);
        transition accept;
    }
}

// The I1 rate of one source: a count that restarts when its window ends.
control I1Limiter(in bit<32> src, in Timestamp_t now, out bool over) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) bucketHash;
    Register<bit<32>, bit<32>>(1024) windowStart;
    Register<bit<32>, bit<32>>(1024) count;

    apply {
        bit<32> idx = bucketHash.get_hash(32w0, { src }, 32w1024);
        bit<32> t = (bit<32>) (TimestampUint_t) now;
        bit<32> start = windowStart.read(idx);
        bit<32> n = count.read(idx);
        if (t - start >= WINDOW_US) {
            windowStart.write(idx, t);
            n = 0;
        }
        n = n + 1;
        count.write(idx, n);
        over = n > I1_LIMIT;
    }
}

control HipControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    I1Limiter() limiter;
    Register<bit<16>, bit<1>>(1) nextSlot;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) assocHits;

    action assoc_hit(bit<16> slot, bit<1> established) {
        meta.assocSlot = slot;
        meta.known = established == 1;
        restart_expire_timer();
    }
    // The target runs no calls under a condition in an action: every miss
    // adds the pair, and whether it counts is in the data.
    action assoc_learn() {
        bit<16> slot = nextSlot.read(0);
        add_entry("assoc_hit", (assoc_data_t) { slot = slot, established = meta.isI2 },
                  ASSOC_EXPIRE);
        nextSlot.write(0, slot + 1);
        meta.assocSlot = slot;
        meta.known = meta.isI2 == 1;
    }
    // The target knows no add_on_miss property yet.
    @noWarn("ignore-prop")
    table assoc {
        key = {
            hdr.hip.senderHit   : exact;
            hdr.hip.receiverHit : exact;
        }
        actions = { @tableonly assoc_hit; @defaultonly assoc_learn; }
        const default_action = assoc_learn;
        add_on_miss = true;
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        pna_direct_counter = assocHits;
        size = 16384;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            send_to_port(PARK_PORT);
            return;
        }
        if (!hdr.hip.isValid()) {
            send_to_port(HOST_PORT);
            return;
        }
        bit<7> t = hdr.hip.packetType;
        if (t == HIP_I1) {
            bool over;
            limiter.apply(hdr.ipv4.srcAddr, istd.timestamp, over);
            send_to_port(over ? PUZZLE_PORT : HOST_PORT);
        } else if (t == HIP_R1 || t == HIP_R2) {
            send_to_port(HOST_PORT);
        } else if (t == HIP_I2 || (t >= HIP_UPDATE && t <= HIP_CLOSE_ACK)) {
            meta.isI2 = (bit<1>) (t == HIP_I2);
            assoc.apply();
            send_to_port(meta.known ? HOST_PORT : PARK_PORT);
        } else {
            send_to_port(PARK_PORT);
        }
    }
}

control HipDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.hip);
    }
}

PNA_NIC(HipParser(), HipControl(), HipDeparser()) main;
