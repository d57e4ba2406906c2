// Gateway NIC between a vehicle test bench's CAN buses and the lab network,
// for CAN frames carried over UDP in the cannelloni format (a small header
// with a sequence number and a frame count, then the frames). The parser
// reads the header and the first frame: its identifier word (extended and
// remote-request flags on top) and its data, as long as the frame's length
// byte says, into a varbit field; an overlong CAN frame is marked with an
// error of its own. A ternary table on the identifier and the sending
// bench decides which frames may reach which bus: diagnostic requests
// (0x7df and 0x7e0-0x7e7) only from the diagnostic bench, the safety
// identifiers never, the rest per bus. Frames that pass are metered per
// bus and lowered to the bulk queue port when the bus is over its rate;
// the sequence number of each bench is kept in a register, and the frames
// of a bench that skip a number are counted in another.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> CANNELLONI_PORT = 20000;
const bit<8>  CANNELLONI_VERSION = 2;
const bit<8>  OP_DATA = 0;

const PortId_t BULK_PORT = (PortId_t) 32w8;
const PortId_t REJECT_PORT = (PortId_t) 32w9;
const PortId_t LAB_PORT = (PortId_t) 32w0;

error { CanFrameTooLong, BadCannelloniHeader }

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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header cannelloni_t {
    bit<8>  version;
    bit<8>  opCode;
    bit<8>  seqNo;
    bit<16> count;
}

header can_frame_t {
    bit<1>     extended;
    bit<1>     remote;
    bit<1>     errorFrame;
    bit<29>    canId;
    bit<8>     len;
    varbit<64> data;
}

struct headers_t {
    ethernet_t   ethernet;
    ipv4_t       ipv4;
    udp_t        udp;
    cannelloni_t cannelloni;
    can_frame_t  frame;
}

struct metadata_t {
    bit<8> bench;
    bit<8> bus;
}

parser CanParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            CANNELLONI_PORT: parse_cannelloni;
            default: accept;
        }
    }
    state parse_cannelloni {
        pkt.extract(hdr.cannelloni);
        verify(hdr.cannelloni.version == CANNELLONI_VERSION &&
               hdr.cannelloni.opCode == OP_DATA, error.BadCannelloniHeader);
        transition select(hdr.cannelloni.count) {
            0: accept;
            default: parse_frame;
        }
    }
    state parse_frame {
        bit<8> len = pkt.lookahead<bit<40>>()[7:0];
        verify(len <= 8, error.CanFrameTooLong);
        pkt.extract(hdr.frame, (bit<32>) len * 8);
        transition accept;
    }
}

control CanControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Meter<bit<8>>(16, PNA_MeterType_t.PACKETS) busRate;
    Register<bit<8>, bit<8>>(64) lastSeq;
    Register<bit<32>, bit<8>>(64) skipped;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) filterHits;

    action from_bench(bit<8> bench, bit<8> bus) {
        meta.bench = bench;
        meta.bus = bus;
    }
    action unknown_sender() {
        send_to_port(REJECT_PORT);
        exit;
    }
    table benches {
        key = {
            hdr.ipv4.srcAddr : exact;
            hdr.ipv4.dstAddr : exact;
        }
        actions = { from_bench; @defaultonly unknown_sender; }
        const default_action = unknown_sender;
        size = 64;
    }

    action to_bus(PortId_t port) {
        send_to_port(port);
    }
    action reject() {
        send_to_port(REJECT_PORT);
    }
    table frame_filter {
        key = {
            hdr.frame.extended : exact;
            hdr.frame.canId    : ternary;
            meta.bench         : ternary;
            meta.bus           : exact;
        }
        actions = { to_bus; reject; }
        default_action = reject;
        pna_direct_counter = filterHits;
        size = 512;
    }

    action safety_id() {
        send_to_port(REJECT_PORT);
        exit;
    }
    action diagnostic(bit<8> diagBench) {
        // Only the diagnostic bench may talk to the ECUs' diagnostic ids.
        if (meta.bench != diagBench) {
            meta.bus = 0xff;
        }
    }
    table reserved_ids {
        key = {
            hdr.frame.extended : exact;
            hdr.frame.canId    : range;
        }
        actions = { safety_id; diagnostic; NoAction; }
        const entries = {
            (0, 0x000 .. 0x00f) : safety_id();
            (0, 0x7df .. 0x7df) : diagnostic(1);
            (0, 0x7e0 .. 0x7e7) : diagnostic(1);
        }
        const default_action = NoAction;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            send_to_port(REJECT_PORT);
            return;
        }
        if (!hdr.cannelloni.isValid()) {
            send_to_port(LAB_PORT);
            return;
        }
        benches.apply();
        bit<8> expected = lastSeq.read(meta.bench) + 1;
        if (hdr.cannelloni.seqNo != expected) {
            skipped.write(meta.bench, skipped.read(meta.bench) + 1);
        }
        lastSeq.write(meta.bench, hdr.cannelloni.seqNo);
        if (!hdr.frame.isValid()) {
            send_to_port(LAB_PORT);
            return;
        }
        reserved_ids.apply();
        frame_filter.apply();
        if (busRate.execute(meta.bus) != PNA_MeterColor_t.GREEN) {
            send_to_port(BULK_PORT);
        }
    }
}

control CanDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.cannelloni);
        pkt.emit(hdr.frame);
    }
}

PNA_NIC(CanParser(), CanControl(), CanDeparser()) main;
