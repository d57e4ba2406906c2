// Per-stream filtering and policing for audio/video streams (AVTP, ethertype
// 0x22F0) arriving at the NIC of a listener, such as a mixing console or a
// car's head unit. Frames carry one or two VLAN tags (a stack); the stream
// header's 64-bit stream id and the VLAN name the stream in a table that
// gives its handle, its largest payload, its gate and its receive queue,
// with a direct meter and a direct counter per stream. Control subtypes
// (discovery, enumeration, connection management, address allocation) go
// to the host's AVDECC daemon. A stream's frames must fit its payload
// limit and arrive while its gate is open: each gate opens for a window
// of a cycle whose length is a power of two microseconds. The last
// sequence number of each stream is kept in a register, and frames lost
// since the previous one are added up per stream in another. Unknown
// streams are spread over the best-effort queues by a hash of their id.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_QINQ = 0x88a8;
const bit<16> ETHERTYPE_AVTP = 0x22f0;
const PortId_t AVDECC_VPORT = (PortId_t) 32w0x500;
const bit<16> BEST_EFFORT_BASE = 0x520;
const bit<16> BEST_EFFORT_QUEUES = 4;

typedef bit<10> StreamHandle_t;

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }

// The common stream header of the data subtypes.
header avtp_stream_t {
    bit<8>  subtype;
    bit<1>  sv;                 // stream id valid
    bit<3>  version;
    bit<1>  mr;
    bit<2>  reserved;
    bit<1>  tv;
    bit<8>  sequence;
    bit<7>  reserved2;
    bit<1>  tu;
    bit<64> streamId;
    bit<32> avtpTime;
    bit<32> formatInfo;
    bit<16> dataLength;
    bit<16> formatSpecific;
}

header avtp_control_t { bit<8> subtype; bit<24> rest; }

struct headers_t {
    ethernet_t     ethernet;
    vlan_t[2]      vlan;
    avtp_stream_t  stream;
    avtp_control_t ctl;
}

struct metadata_t {
    StreamHandle_t handle;
    bit<16>        max_length;
    bit<8>         gate;
    PortId_t       queue;
    PNA_MeterColor_t colour;
}

parser AvtpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_QINQ: parse_vlan;
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_AVTP: parse_avtp;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_AVTP: parse_avtp;
            default: accept;
        }
    }
    state parse_avtp {
        // Subtypes 0xF8 and up are control formats; data subtypes with
        // the stream id flag set carry the stream header.
        transition select(pkt.lookahead<bit<9>>()) {
            9w0x1f0 &&& 9w0x1f0: parse_control;
            9w0x001 &&& 9w0x001: parse_stream;
            default: accept;
        }
    }
    state parse_control { pkt.extract(hdr.ctl); transition accept; }
    state parse_stream { pkt.extract(hdr.stream); transition accept; }
}

// Whether a gate that is open for `open_len` microseconds from `offset` in
// each cycle of `cycle_mask + 1` microseconds is open at `now`.
control StreamGate(in bit<32> now, in bit<32> cycle_mask, in bit<32> offset,
                   in bit<32> open_len, out bool open) {
    apply {
        bit<32> phase = (now - offset) & cycle_mask;
        open = phase < open_len;
    }
}

control AvtpControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.BYTES) stream_rate;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) stream_frames;
    Register<bit<8>, StreamHandle_t>(1024) last_sequence;
    Register<bit<32>, StreamHandle_t>(1024) lost_frames;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) queue_hash;
    StreamGate() gate_check;

    action stream(StreamHandle_t handle, bit<16> max_length, bit<8> gate, PortId_t queue) {
        stream_frames.count();
        meta.colour = stream_rate.execute();
        meta.handle = handle;
        meta.max_length = max_length;
        meta.gate = gate;
        meta.queue = queue;
    }
    action best_effort(bit<3> pcp) {
        hdr.vlan[0].pcp = pcp;
        bit<16> q = queue_hash.get_hash(BEST_EFFORT_BASE, { hdr.stream.streamId },
                                        BEST_EFFORT_QUEUES);
        send_to_port((PortId_t) (bit<32>) q);
    }
    table streams {
        key = {
            hdr.stream.streamId : exact @name("stream_id");
            hdr.vlan[0].vid     : exact @name("vlan");
            hdr.vlan[0].pcp     : ternary @name("pcp");
        }
        actions = { stream; @defaultonly best_effort; }
        const default_action = best_effort(0);
        pna_direct_meter = stream_rate;
        pna_direct_counter = stream_frames;
        size = 1024;
    }

    bit<32> cycle_mask = 0;
    bit<32> offset = 0;
    bit<32> open_len = 0;
    action gate_schedule(bit<32> mask, bit<32> start, bit<32> length) {
        cycle_mask = mask;
        offset = start;
        open_len = length;
    }
    // A gate without a schedule is always open.
    action always_open() {
        cycle_mask = 0;
        open_len = 1;
    }
    table gates {
        key = { meta.gate : exact @name("gate"); }
        actions = { gate_schedule; always_open; }
        const default_action = always_open();
        size = 256;
    }

    // Small payloads of class A and B audio need no per-frame check; the
    // other subtypes are checked against the stream's limit.
    action within_limit() {}
    action check_limit() {
        if (hdr.stream.dataLength > meta.max_length) {
            meta.colour = PNA_MeterColor_t.RED;
        }
    }
    table length_policy {
        key = {
            hdr.stream.subtype    : ternary @name("subtype");
            hdr.stream.dataLength : range @name("length");
        }
        actions = { within_limit; check_limit; }
        const default_action = check_limit();
        const entries = {
            (8w0x02, 16w0 .. 16w192) : within_limit();     // AAF audio
            (8w0x00, 16w0 .. 16w224) : within_limit();     // isochronous A/V
            (8w0x04, _)              : check_limit();      // clock reference
        }
        size = 16;
    }

    apply {
        if (hdr.ctl.isValid()) {
            send_to_port(AVDECC_VPORT);
            return;
        }
        if (!hdr.stream.isValid() || !hdr.vlan[0].isValid()) {
            drop_packet();
            return;
        }
        if (!streams.apply().hit) {
            return;
        }
        length_policy.apply();
        gates.apply();
        bool open;
        gate_check.apply((bit<32>) (TimestampUint_t) istd.timestamp, cycle_mask,
                         offset, open_len, open);
        if (!open || meta.colour == PNA_MeterColor_t.RED) {
            drop_packet();
            return;
        }
        bit<8> expected = last_sequence.read(meta.handle) + 1;
        bit<8> gap = hdr.stream.sequence - expected;
        last_sequence.write(meta.handle, hdr.stream.sequence);
        if (gap != 0 && gap < 128) {
            lost_frames.write(meta.handle, lost_frames.read(meta.handle) + (bit<32>) gap);
        }
        send_to_port(meta.queue);
    }
}

control AvtpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ctl);
        pkt.emit(hdr.stream);
    }
}

PNA_NIC(AvtpParser(), AvtpControl(), AvtpDeparser()) main;
