// A CoDel-style active queue manager for the host's transmit queues, on the
// PNA NIC. The host's driver puts a small descriptor header in front of each
// frame it hands to the NIC: the transmit queue and the NIC clock reading
// at which the frame was queued. The NIC takes the frame's sojourn time
// (the clock now less that reading) and keeps CoDel's state per queue in
// registers: when the sojourn stays above the queue's target for a whole
// interval the queue enters the dropping state, where one frame is
// signalled at once and the next ones at spacings that shrink with the
// square root of the count (a small table of shifts stands in for the
// square root). A signalled frame that is ECN-capable is marked CE (the
// IPv4 header checksum follows), any other one is dropped. The descriptor
// is removed before the frame leaves through the queue's uplink.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_TXDESC = 0x88b5;

typedef bit<4> QueueId_t;
const bit<32> QUEUES = 16;

enum bit<2> Ecn_t {
    NOT_ECT = 0,
    ECT1    = 1,
    ECT0    = 2,
    CE      = 3
}

// What the queue manager does with a frame.
enum bit<2> AqmVerdict_t {
    PASS   = 0,
    SIGNAL = 1
}

header txdesc_t {
    bit<4>  reserved;
    QueueId_t queue;
    bit<8>  flags;
    bit<64> enqueueTime;
    bit<16> etherType;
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
    Ecn_t   ecn;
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

struct headers_t {
    ethernet_t ethernet;
    txdesc_t   txdesc;
    ipv4_t     ipv4;
}

struct metadata_t {
    bit<64> sojourn;
    bit<32> target;
    bit<32> interval;
    AqmVerdict_t verdict;
}

parser CodelParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_TXDESC: parse_txdesc;
            default: accept;
        }
    }
    state parse_txdesc {
        pkt.extract(hdr.txdesc);
        transition select(hdr.txdesc.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
}

// The spacing of the next signal after `count` signals in a row: the
// interval divided by about the square root of the count.
bit<32> control_law(in bit<32> interval, in bit<32> count) {
    if (count < 2) {
        return interval;
    } else if (count < 4) {
        return interval - (interval >> 2) - (interval >> 4);
    } else if (count < 16) {
        return interval >> 1;
    } else if (count < 64) {
        return interval >> 2;
    }
    return interval >> 3;
}

control CodelControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    // When the sojourn first went above the target, plus an interval: the
    // time from which the queue counts as congested (0: not above).
    @name("first_above_time") Register<bit<64>, QueueId_t>(QUEUES) firstAbove;
    @name("drop_next") Register<bit<64>, QueueId_t>(QUEUES) dropNext;
    @name("signal_count") Register<bit<32>, QueueId_t>(QUEUES) signalCount;
    @name("dropping") Register<bit<1>, QueueId_t>(QUEUES) dropping;
    Counter<bit<32>, QueueId_t>(QUEUES, PNA_CounterType_t.PACKETS_AND_BYTES) marked;
    Counter<bit<32>, QueueId_t>(QUEUES, PNA_CounterType_t.PACKETS) dropped;

    action set_queue(PortId_t uplink, bit<32> target_us, bit<32> interval_us) {
        send_to_port(uplink);
        meta.target = target_us;
        meta.interval = interval_us;
    }
    action unknown_queue() {
        drop_packet();
    }
    @name("tx_queues") table txQueues {
        key = { hdr.txdesc.queue : exact @name("queue"); }
        actions = { set_queue; unknown_queue; }
        const default_action = unknown_queue;
        size = QUEUES;
    }

    apply {
        if (!hdr.txdesc.isValid()) {
            // Only the host's driver sends descriptors; the rest is not ours.
            drop_packet();
            exit;
        }
        if (!txQueues.apply().hit) {
            exit;
        }
        QueueId_t q = hdr.txdesc.queue;
        bit<64> now = (bit<64>)istd.timestamp;
        meta.sojourn = now - hdr.txdesc.enqueueTime;
        meta.verdict = AqmVerdict_t.PASS;

        bit<64> above = firstAbove.read(q);
        bit<1> isDropping = dropping.read(q);
        if (meta.sojourn < (bit<64>)meta.target) {
            firstAbove.write(q, 0);
            dropping.write(q, 0);
        } else if (above == 0) {
            firstAbove.write(q, now + (bit<64>)meta.interval);
        } else if (now >= above) {
            if (isDropping == 0) {
                dropping.write(q, 1);
                signalCount.write(q, 1);
                dropNext.write(q, now + (bit<64>)meta.interval);
                meta.verdict = AqmVerdict_t.SIGNAL;
            } else {
                bit<64> next = dropNext.read(q);
                if (now >= next) {
                    bit<32> count = signalCount.read(q) + 1;
                    signalCount.write(q, count);
                    dropNext.write(q, next + (bit<64>)control_law(meta.interval, count));
                    meta.verdict = AqmVerdict_t.SIGNAL;
                }
            }
        }

        if (meta.verdict == AqmVerdict_t.SIGNAL && hdr.ipv4.isValid()) {
            if (hdr.ipv4.ecn == Ecn_t.NOT_ECT) {
                dropped.count(q);
                drop_packet();
            } else {
                marked.count(q);
                hdr.ipv4.ecn = Ecn_t.CE;
            }
        }
        hdr.ethernet.etherType = hdr.txdesc.etherType;
        hdr.txdesc.setInvalid();
    }
}

control CodelDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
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
        pkt.emit(hdr.txdesc);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(CodelParser(), CodelControl(), CodelDeparser()) main;
