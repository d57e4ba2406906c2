// Frame replication and elimination for reliability on a NIC at the edge of
// a redundant industrial network. Frames of a protected stream arrive twice,
// over two disjoint paths, each copy with a redundancy tag that carries the
// stream's sequence number. The NIC keeps, per stream, the newest sequence
// number and a 32-frame history bitmap: the first copy of each frame goes on
// to the host vport without its tag, a second copy (or a frame that is too
// old) goes to the discard port. A stream that jumps far out of the window
// is taken as restarted. In the other direction the NIC numbers the frames
// of each host stream and tags them, with the VLAN of the stream pushed in
// front; the attached redundancy box then copies them onto both paths.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_RTAG = 0xf1c1;
const PortIdUint_t DISCARD_PORT = 0xfffffff0;
const PortIdUint_t FIRST_HOST_PORT = 0x100;
const int<16> HISTORY = 32;

typedef bit<10> StreamHandle_t;
type bit<16> SeqNum_t;
enum bit<2> Recovery_t { PASS = 0, DUPLICATE = 1, LATE = 2, RESET = 3 }

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
}

header vlan_t {
    bit<16> tpid;
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
}

header rtag_t {
    bit<16>  tpid;
    bit<16>  reserved;
    SeqNum_t seq;
}

header ethertype_t {
    bit<16> value;
}

struct headers_t {
    ethernet_t  ethernet;
    vlan_t[2]   vlan;
    rtag_t      rtag;
    ethertype_t etype;
}

struct window_t {
    bit<16> last;
    bit<32> history;
}

struct stream_t {
    StreamHandle_t handle;
    bool           known;
    window_t       win;
    Recovery_t     verdict;
}

struct metadata_t {
    bool     fromHost;
    stream_t stream;
    PortId_t hostPort;
}

// Where the next frame of a stream falls against the window: the signed
// distance from the newest sequence number seen.
int<16> distance(in SeqNum_t seq, in bit<16> last) {
    return (int<16>) ((bit<16>) seq - last);
}

// Moves the window on to seq, a frame ahead by d, and marks it seen.
void advance_window(inout window_t w, in SeqNum_t seq, in int<16> d) {
    w.history = d >= HISTORY ? 32w1 : (w.history << (bit<8>) (bit<16>) d) | 1;
    w.last = (bit<16>) seq;
}

// The recovery decision for a frame at distance d.
Recovery_t classify(in window_t w, in int<16> d) {
    if (d > 0 && d < 16s1000) {
        return Recovery_t.PASS;
    }
    if (d <= 0 && d > -HISTORY) {
        bit<32> mask = 32w1 << (bit<8>) (bit<16>) (-d);
        return (w.history & mask) != 0 ? Recovery_t.DUPLICATE : Recovery_t.LATE;
    }
    return Recovery_t.RESET;
}

parser FrerParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(pkt.lookahead<bit<16>>()) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_RTAG: parse_rtag;
            default: parse_etype;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        transition select(pkt.lookahead<bit<16>>()) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_RTAG: parse_rtag;
            default: parse_etype;
        }
    }
    state parse_rtag {
        pkt.extract(hdr.rtag);
        transition parse_etype;
    }
    state parse_etype {
        pkt.extract(hdr.etype);
        transition accept;
    }
}

control FrerControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<16>, StreamHandle_t>(1024) last_seq;
    Register<bit<32>, StreamHandle_t>(1024) history;
    Register<bit<16>, StreamHandle_t>(1024) next_seq;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) verdicts;

    action stream(StreamHandle_t handle, PortId_t hostPort) {
        meta.stream.handle = handle;
        meta.stream.known = true;
        meta.hostPort = hostPort;
        meta.stream.win = { last = last_seq.read(handle), history = history.read(handle) };
    }
    @name("stream_identification")
    table identify {
        key = {
            hdr.vlan[0].vid    : exact @name("vid");
            hdr.ethernet.dstAddr : exact @name("dst_mac");
        }
        actions = { stream; NoAction; }
        const default_action = NoAction();
        size = 1024;
    }

    action save_window() {
        last_seq.write(meta.stream.handle, meta.stream.win.last);
        history.write(meta.stream.handle, meta.stream.win.history);
    }

    action counted() { }
    table recovery_stats {
        key = { meta.stream.verdict : exact @name("verdict"); }
        actions = { counted; }
        const default_action = counted();
        const entries = {
            Recovery_t.PASS      : counted();
            Recovery_t.DUPLICATE : counted();
            Recovery_t.LATE     : counted();
            Recovery_t.RESET     : counted();
        }
        pna_direct_counter = verdicts;
        size = 4;
    }

    action host_stream(StreamHandle_t handle, bit<12> vid, bit<3> pcp) {
        bit<16> seq = next_seq.read(handle);
        next_seq.write(handle, seq + 1);
        hdr.rtag.setValid();
        hdr.rtag = { ETHERTYPE_RTAG, 0, (SeqNum_t) seq };
        hdr.vlan.push_front(1);
        hdr.vlan[0].setValid();
        hdr.vlan[0] = { ETHERTYPE_VLAN, pcp, 0, vid };
    }
    @name("sequence_generation")
    table generate {
        key = {
            istd.input_port      : exact @name("vport");
            hdr.ethernet.dstAddr : exact @name("dst_mac");
        }
        actions = { host_stream; NoAction; }
        const default_action = NoAction();
        size = 1024;
    }

    apply {
        meta.fromHost = (PortIdUint_t) istd.input_port >= FIRST_HOST_PORT;
        if (meta.fromHost) {
            if (!hdr.vlan[0].isValid() && !hdr.rtag.isValid()) {
                generate.apply();
            }
            exit;
        }
        if (!hdr.rtag.isValid()) {
            return;
        }
        identify.apply();
        if (!meta.stream.known) {
            send_to_port((PortId_t) DISCARD_PORT);
            exit;
        }
        int<16> d = distance(hdr.rtag.seq, meta.stream.win.last);
        meta.stream.verdict = classify(meta.stream.win, d);
        switch (meta.stream.verdict) {
            Recovery_t.PASS: {
                advance_window(meta.stream.win, hdr.rtag.seq, d);
            }
            Recovery_t.LATE: {
                meta.stream.win.history = meta.stream.win.history | (32w1 << (bit<8>) (bit<16>) (-d));
            }
            Recovery_t.RESET: {
                meta.stream.win = { (bit<16>) hdr.rtag.seq, 1 };
            }
            default: { }
        }
        save_window();
        recovery_stats.apply();
        if (meta.stream.verdict == Recovery_t.DUPLICATE) {
            send_to_port((PortId_t) DISCARD_PORT);
        } else {
            hdr.rtag.setInvalid();
            hdr.vlan.pop_front(1);
            send_to_port(meta.hostPort);
        }
    }
}

control FrerDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(FrerParser(), FrerControl(), FrerDeparser()) main;
