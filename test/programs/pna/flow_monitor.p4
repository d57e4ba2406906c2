// A flow monitor on the PNA NIC. Flows hash into a table of register
// cells: packets, bytes, first and last time seen, and the TCP flags seen
// so far. A second hash signs the flow that owns a cell; a packet of
// another flow takes the cell over, and the evicted flow's record goes to
// the controller as a digest. Flows that end (FIN or RST, found by a rule
// table on the flags) are reported too, and so are flows that pass the
// byte threshold of the monitoring policy of their destination. That
// policy also says how often packets are sampled: a sampled packet is
// mirrored to the collector. Events are counted.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

const bit<32> FLOW_SLOTS = 8192;
typedef bit<13> FlowSlot_t;

const MirrorSlotId_t SAMPLE_SLOT = (MirrorSlotId_t) 2;
const MirrorSessionId_t COLLECTOR_SESSION = (MirrorSessionId_t) 9;

// Cells of the event counter.
const bit<3> EVENT_NEW = 0;
const bit<3> EVENT_EVICTED = 1;
const bit<3> EVENT_ENDED = 2;
const bit<3> EVENT_ELEPHANT = 3;
const bit<3> EVENT_SAMPLED = 4;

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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    tcp_t      tcp;
    udp_t      udp;
}

// What the controller learns of a flow whose record leaves its cell.
struct flow_record_t {
    bit<32> signature;
    bit<32> packets;
    bit<32> bytes;
    bit<32> firstSeen;
    bit<32> lastSeen;
    bit<8>  tcpFlags;
}

// A flow that has just passed its byte threshold.
struct elephant_t {
    bit<32> srcAddr;
    bit<32> dstAddr;
    bit<16> srcPort;
    bit<16> dstPort;
    bit<8>  protocol;
    bit<32> bytes;
}

struct metadata_t {
    bit<16>    srcPort;
    bit<16>    dstPort;
    bit<8>     tcpFlags;
    FlowSlot_t slot;
    bit<32>    signature;
    bit<32>    now;
    bit<16>    sampleRate;
    bit<32>    threshold;
    bit<32>    bytesBefore;
    bit<32>    bytesAfter;
    bool       evict;
    flow_record_t record;
}

parser MonParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        meta.srcPort = hdr.tcp.srcPort;
        meta.dstPort = hdr.tcp.dstPort;
        meta.tcpFlags = hdr.tcp.flags;
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.srcPort = hdr.udp.srcPort;
        meta.dstPort = hdr.udp.dstPort;
        transition accept;
    }
}

control MonControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, FlowSlot_t>(FLOW_SLOTS) owner;
    Register<bit<32>, FlowSlot_t>(FLOW_SLOTS) packets;
    Register<bit<32>, FlowSlot_t>(FLOW_SLOTS) bytes;
    Register<bit<32>, FlowSlot_t>(FLOW_SLOTS) first_seen;
    Register<bit<32>, FlowSlot_t>(FLOW_SLOTS) last_seen;
    Register<bit<8>, FlowSlot_t>(FLOW_SLOTS) flags_seen;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) slot_hash;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) sign_hash;
    Random<bit<16>>(0, 0xffff) sampler;
    Counter<bit<64>, bit<3>>(8, PNA_CounterType_t.PACKETS) events;
    Digest<flow_record_t>() flow_done;
    Digest<elephant_t>() elephant;

    // --- Monitoring policy -----------------------------------------------
    // rate packets in 65536 are sampled (rate 0: none).
    action monitor(bit<16> rate, bit<32> threshold) {
        meta.sampleRate = rate;
        meta.threshold = threshold;
    }
    action unmonitored() {
        meta.sampleRate = 0;
        meta.threshold = 0xffffffff;
    }
    table policy {
        key = {
            hdr.ipv4.dstAddr  : lpm @name("dst");
            hdr.ipv4.protocol : ternary @name("proto");
        }
        actions = { monitor; unmonitored; }
        const default_action = unmonitored();
        size = 512;
    }

    // --- The flow's cell -------------------------------------------------
    // Everything the cell held, for the digest of a flow that leaves it.
    action read_record() {
        meta.record.signature = owner.read(meta.slot);
        meta.record.packets = packets.read(meta.slot);
        meta.record.bytes = bytes.read(meta.slot);
        meta.record.firstSeen = first_seen.read(meta.slot);
        meta.record.lastSeen = last_seen.read(meta.slot);
        meta.record.tcpFlags = flags_seen.read(meta.slot);
    }
    // The cell starts over for this flow.
    action claim_cell() {
        owner.write(meta.slot, meta.signature);
        packets.write(meta.slot, 0);
        bytes.write(meta.slot, 0);
        first_seen.write(meta.slot, meta.now);
        flags_seen.write(meta.slot, 0);
    }
    // Counts saturate rather than wrap.
    action update_cell() {
        packets.write(meta.slot, packets.read(meta.slot) |+| 1);
        meta.bytesBefore = bytes.read(meta.slot);
        meta.bytesAfter = meta.bytesBefore |+| (bit<32>)hdr.ipv4.totalLen;
        bytes.write(meta.slot, meta.bytesAfter);
        last_seen.write(meta.slot, meta.now);
        flags_seen.write(meta.slot, flags_seen.read(meta.slot) | meta.tcpFlags);
    }

    // --- TCP events ---------------------------------------------------------
    action tcp_open() {}
    action tcp_fin() {}
    action tcp_reset() {}
    action tcp_other() {}
    table tcp_events {
        key = { meta.tcpFlags : ternary @name("flags"); }
        actions = { tcp_open; tcp_fin; tcp_reset; tcp_other; }
        const default_action = tcp_other();
        // The first rule that matches wins: RST over FIN over SYN.
        const entries = {
            8w0x04 &&& 8w0x04 : tcp_reset();
            8w0x01 &&& 8w0x01 : tcp_fin();
            8w0x02 &&& 8w0x12 : tcp_open();
        }
        size = 8;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            return;
        }
        meta.now = (bit<32>)(bit<64>)istd.timestamp;
        meta.slot = (FlowSlot_t)slot_hash.get_hash(16w0,
                                                   {hdr.ipv4.srcAddr, hdr.ipv4.dstAddr,
                                                    hdr.ipv4.protocol, meta.srcPort,
                                                    meta.dstPort},
                                                   (bit<16>)FLOW_SLOTS);
        meta.signature = sign_hash.get_hash({meta.dstPort, meta.srcPort, hdr.ipv4.protocol,
                                             hdr.ipv4.dstAddr, hdr.ipv4.srcAddr});
        policy.apply();

        // A signature of 0 marks a cell no flow has taken yet.
        bit<32> holder = owner.read(meta.slot);
        if (holder != meta.signature) {
            if (holder != 0) {
                read_record();
                flow_done.pack(meta.record);
                events.count(EVENT_EVICTED);
            }
            claim_cell();
            events.count(EVENT_NEW);
        }
        update_cell();

        if (meta.bytesBefore < meta.threshold && meta.bytesAfter >= meta.threshold) {
            elephant.pack({hdr.ipv4.srcAddr, hdr.ipv4.dstAddr, meta.srcPort, meta.dstPort,
                           hdr.ipv4.protocol, meta.bytesAfter});
            events.count(EVENT_ELEPHANT);
        }

        if (hdr.tcp.isValid()) {
            switch (tcp_events.apply().action_run) {
                tcp_fin:
                tcp_reset: {
                    // The record goes out now, and the cell is free for
                    // the next flow.
                    read_record();
                    flow_done.pack(meta.record);
                    owner.write(meta.slot, 0);
                    events.count(EVENT_ENDED);
                }
                default: {}
            }
        }

        if (meta.sampleRate != 0 && sampler.read() < meta.sampleRate) {
            mirror_packet(SAMPLE_SLOT, COLLECTOR_SESSION);
            events.count(EVENT_SAMPLED);
        }
    }
}

control MonDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(MonParser(), MonControl(), MonDeparser()) main;
