// An SRT (secure reliable transport, for live video contribution) ingest
// guard on the PNA NIC of a media server. SRT rides UDP: a data packet
// carries a 31-bit sequence number, a message word with its encryption-key
// flags, and the destination socket id; a control packet carries its type
// (handshake, keep-alive, ACK, NAK, shutdown, ACKACK...). Data and most
// control packets go to the worker that owns the socket id; a packet for an
// unknown socket is dropped. Handshakes go to the control port within a
// meter, so that a flood of connection attempts cannot starve the server.
// Per socket, the NIC keeps the next expected sequence number and counts
// the packets missing from the stream; a stream the controller registered
// as encrypted that sends clear data (or the other way round) is dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const PortId_t CONTROL_PORT = (PortId_t) 32w0xfffffffa;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> protocol;
    bit<16> csum; bit<32> src; bit<32> dst;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> len; bit<16> csum; }
header srt_data_t {
    bit<1>  isControl;
    bit<31> seq;
    bit<2>  position;
    bit<1>  inOrder;
    bit<2>  keyFlags;
    bit<1>  retransmitted;
    bit<26> msgNo;
    bit<32> timestamp;
    bit<32> dstSocket;
}
header srt_control_t {
    bit<1>  isControl;
    bit<15> controlType;
    bit<16> subtype;
    bit<32> typeInfo;
    bit<32> timestamp;
    bit<32> dstSocket;
}

header_union srt_t {
    srt_data_t    data;
    srt_control_t ctrl;
}

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    udp_t      udp;
    srt_t      srt;
}

enum bit<2> kind_t { NOT_SRT = 0, DATA = 1, CONTROL = 2, HANDSHAKE = 3 }

struct metadata_t {
    kind_t  kind;
    bit<32> socket;
    bit<12> slot;
    bool    encrypted;
}

parser SrtParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(8) srt_ports;

    state start {
        meta.kind = kind_t.NOT_SRT;
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.frag, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): udp;
            default: accept;
        }
    }
    state udp {
        pkt.extract(hdr.udp);
        // The ingest ports, and the ones the controller adds.
        transition select(hdr.udp.dstPort) {
            9000 .. 9009: srt;
            srt_ports: srt;
            default: accept;
        }
    }
    state srt {
        transition select(pkt.lookahead<bit<16>>()) {
            16w0x8000: handshake;
            16w0x8000 &&& 16w0x8000: ctrl;
            default: data;
        }
    }
    state handshake {
        pkt.extract(hdr.srt.ctrl);
        meta.kind = kind_t.HANDSHAKE;
        meta.socket = hdr.srt.ctrl.dstSocket;
        transition accept;
    }
    state ctrl {
        pkt.extract(hdr.srt.ctrl);
        meta.kind = kind_t.CONTROL;
        meta.socket = hdr.srt.ctrl.dstSocket;
        transition accept;
    }
    state data {
        pkt.extract(hdr.srt.data);
        meta.kind = kind_t.DATA;
        meta.socket = hdr.srt.data.dstSocket;
        transition accept;
    }
}

// The number of packets a data packet's sequence number says are missing
// (sequence numbers wrap at 2^31).
control LossTracker(in bit<12> slot, in bit<31> seq, in bool retransmitted) {
    Register<bit<32>, bit<12>>(4096) next_seq;
    Counter<bit<64>, bit<12>>(4096, PNA_CounterType_t.PACKETS) lost;
    apply {
        bit<32> stored = next_seq.read(slot);
        // Bit 31 of the stored word says the stream has started.
        bit<31> expected = stored[30:0];
        if (retransmitted) {
            return;
        }
        if (stored[31:31] == 1 && seq != expected) {
            bit<31> gap = seq - expected;
            if (gap < 31w0x40000000) {
                lost.count(slot);
            }
        }
        next_seq.write(slot, 1w1 ++ (seq + 1));
    }
}

control SrtControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    LossTracker() tracker;
    Meter<bit<1>>(1, PNA_MeterType_t.PACKETS) handshakes;

    action drop() { drop_packet(); }
    action to_worker(PortId_t p, bit<12> slot, bit<1> encrypted) {
        meta.slot = slot;
        meta.encrypted = encrypted == 1;
        send_to_port(p);
    }
    table sockets {
        key = { meta.socket: exact; }
        actions = { to_worker; drop; }
        const default_action = drop();
        size = 4096;
    }

    action to_control() { send_to_port(CONTROL_PORT); }
    table control_types {
        key = { hdr.srt.ctrl.controlType: range; }
        actions = { NoAction; drop; to_control; }
        const default_action = drop();
        const entries = {
            1 .. 3: NoAction();          // keep-alive, ACK, NAK
            4: drop();                   // congestion warning: unused
            5: to_control();             // shutdown
            6 .. 7: NoAction();          // ACKACK, message drop request
            0x7fff: to_control();        // user-defined
        }
    }

    apply {
        if (meta.kind == kind_t.NOT_SRT) {
            drop();
            exit;
        }
        if (meta.kind == kind_t.HANDSHAKE) {
            // A first handshake has no socket yet: id 0.
            if (handshakes.execute(0) == PNA_MeterColor_t.RED) {
                drop();
            } else {
                to_control();
            }
            exit;
        }
        if (!sockets.apply().hit) {
            exit;
        }
        if (meta.kind == kind_t.CONTROL) {
            control_types.apply();
        } else if ((hdr.srt.data.keyFlags != 0) != meta.encrypted) {
            drop();
        } else {
            tracker.apply(meta.slot, hdr.srt.data.seq, hdr.srt.data.retransmitted == 1);
        }
    }
}

control SrtDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.srt);
    }
}

PNA_NIC(SrtParser(), SrtControl(), SrtDeparser()) main;
