// A MACsec receive classifier in front of the host's MACsec driver. Frames
// with the MACsec EtherType carry a SecTAG: the tag control bits, the
// association number, a short length and the packet number, then the
// secure channel identifier when the tag says so. Without it the channel
// is the sender's address and port 1 (end station) or the port's own
// implicit channel. A table names the receive secure channel from the
// identifier and association number; the lowest packet number the channel
// still accepts lives in a register, so the NIC refuses replayed frames
// before the host decrypts them. A late frame is dropped, or mirrored to
// the control plane as well where the channel is only checked. Every
// verdict is counted per channel; frames without a SecTAG follow the
// port's policy on unprotected traffic.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_MACSEC = 0x88e5;
const bit<16> ETHERTYPE_EAPOL = 0x888e;
const bit<16> SCI_PORT_END_STATION = 1;
const bit<32> CHANNELS = 1024;
const bit<32> VERDICTS = 8;
const PortId_t HOST_PORT = (PortId_t) 32w0;
const MirrorSlotId_t LATE_SLOT = (MirrorSlotId_t) 8w1;

error {
    SecTagVersion,
    SecTagShortLength,
    SecTagReserved
}

// How strictly a channel validates frames.
enum bit<2> validate_t {
    DISABLED = 0,
    CHECK    = 1,
    STRICT   = 2
}

enum bit<8> verdict_t {
    OK          = 0,
    LATE        = 1,
    ZERO_PN     = 2,
    BAD_TAG     = 3,
    NO_CHANNEL  = 4,
    UNTAGGED    = 5,
    SHORT       = 6
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header sectag_t {
    bit<1>  ver;
    bit<1>  es;
    bit<1>  sc;
    bit<1>  scb;
    bit<1>  e;
    bit<1>  c;
    bit<2>  an;
    bit<2>  reserved;
    bit<6>  sl;
    bit<32> pn;
}

header sci_t {
    bit<48> system;
    bit<16> port;
}

// With integrity only, the protected frame's EtherType is readable.
header inner_type_t {
    bit<16> etherType;
}

struct headers_t {
    ethernet_t   ethernet;
    sectag_t     sectag;
    sci_t        sci;
    inner_type_t inner;
}

struct channel_t {
    bit<10>    index;
    bit<32>    window;
    validate_t validate;
    PortId_t   port;
}

struct meta_t {
    bit<64>   sci;
    channel_t ch;
    verdict_t verdict;
    bit<32>   lowest;
}

parser SecTagParser(packet_in pkt, out sectag_t tag, out sci_t sci,
                    out inner_type_t inner) {
    state start {
        pkt.extract(tag);
        verify(tag.ver == 0, error.SecTagVersion);
        verify(tag.reserved == 0, error.SecTagReserved);
        // A short length of 48 or more is not short.
        verify(tag.sl < 48, error.SecTagShortLength);
        transition select(tag.sc, tag.e) {
            (1w1, 1w0): parse_sci_clear;
            (1w1, 1w1): parse_sci;
            (1w0, 1w0): parse_inner;
            default: accept;
        }
    }
    state parse_sci {
        pkt.extract(sci);
        transition accept;
    }
    state parse_sci_clear {
        pkt.extract(sci);
        transition parse_inner;
    }
    state parse_inner {
        pkt.extract(inner);
        transition accept;
    }
}

parser MacsecParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    SecTagParser() sectag_parser;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_MACSEC: parse_sectag;
            default: accept;
        }
    }
    state parse_sectag {
        sectag_parser.apply(pkt, hdr.sectag, hdr.sci, hdr.inner);
        transition accept;
    }
}

// The channel identifier a tag without an explicit one stands for.
bit<64> implicit_sci(in sectag_t tag, in bit<48> src, in bit<48> port_system) {
    if (tag.es == 1) {
        return src ++ SCI_PORT_END_STATION;
    } else if (tag.scb == 1) {
        return port_system ++ 16w0;
    }
    return port_system ++ SCI_PORT_END_STATION;
}

control ReplayCheck(inout meta_t meta, in bit<32> pn) {
    // The lowest packet number each channel still takes.
    Register<bit<32>, bit<10>>(CHANNELS) next_pn;

    apply {
        meta.lowest = next_pn.read(meta.ch.index);
        if (pn == 0) {
            meta.verdict = verdict_t.ZERO_PN;
        } else if (pn < meta.lowest) {
            meta.verdict = verdict_t.LATE;
        } else {
            meta.verdict = verdict_t.OK;
            // The window trails the highest number seen; saturate so that
            // a small number does not wrap the floor around.
            bit<32> floor = pn |-| meta.ch.window;
            if (floor + 1 > meta.lowest) {
                next_pn.write(meta.ch.index, floor + 1);
            }
        }
    }
}

control MacsecControl(inout headers_t hdr, inout meta_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    ReplayCheck() replay;
    Counter<bit<64>, bit<32>>(CHANNELS * VERDICTS, PNA_CounterType_t.PACKETS_AND_BYTES) per_channel;
    Counter<bit<64>, bit<8>>(VERDICTS, PNA_CounterType_t.PACKETS) global;

    bit<48> port_system = 0;
    MirrorSessionId_t late_session = (MirrorSessionId_t) 16w0;

    action set_port_system(bit<48> system, MirrorSessionId_t session) {
        port_system = system;
        late_session = session;
    }
    table port_identity {
        key = { istd.input_port : exact @name("port"); }
        actions = { set_port_system; NoAction; }
        default_action = NoAction();
        size = 64;
    }

    action rx_channel(bit<10> index, bit<32> window, validate_t validate,
                      PortId_t port) {
        meta.ch.index = index;
        meta.ch.window = window;
        meta.ch.validate = validate;
        meta.ch.port = port;
    }
    action unknown_channel() {
        meta.verdict = verdict_t.NO_CHANNEL;
    }
    table secure_channel {
        key = {
            meta.sci         : exact @name("sci");
            hdr.sectag.an    : exact @name("an");
        }
        actions = { rx_channel; unknown_channel; }
        const default_action = unknown_channel();
        size = CHANNELS;
    }

    // Frames without a SecTAG: key agreement always reaches the host,
    // the rest as the port's policy says.
    action pass_clear() {
        send_to_port(HOST_PORT);
    }
    action refuse_clear() {
        meta.verdict = verdict_t.UNTAGGED;
        drop_packet();
    }
    table unprotected {
        key = {
            istd.input_port          : ternary @name("port");
            hdr.ethernet.etherType   : ternary @name("type");
            hdr.ethernet.dstAddr     : ternary @name("dst");
        }
        actions = { pass_clear; refuse_clear; }
        const entries = {
            (_, ETHERTYPE_EAPOL, _) : pass_clear();
            (_, _, 48w0x0180c2000000 &&& 48w0xfffffffffff0) : pass_clear();
        }
        default_action = refuse_clear();
        size = 256;
    }

    action tally(verdict_t v) {
        per_channel.count((bit<32>) meta.ch.index * VERDICTS + (bit<32>) (bit<8>) v);
        global.count((bit<8>) v);
    }

    apply {
        if (!hdr.sectag.isValid()) {
            unprotected.apply();
            global.count((bit<8>) meta.verdict);
            exit;
        }
        // Encryption without integrity, or a short length on a frame that
        // is not short, is a malformed tag.
        if ((hdr.sectag.e == 1 && hdr.sectag.c == 0)
                || istd.parser_error != error.NoError) {
            global.count((bit<8>) verdict_t.BAD_TAG);
            drop_packet();
            exit;
        }

        port_identity.apply();
        if (hdr.sci.isValid()) {
            meta.sci = hdr.sci.system ++ hdr.sci.port;
        } else {
            meta.sci = implicit_sci(hdr.sectag, hdr.ethernet.srcAddr, port_system);
        }

        switch (secure_channel.apply().action_run) {
            unknown_channel: {
                global.count((bit<8>) meta.verdict);
                drop_packet();
                exit;
            }
            rx_channel: {
                if (meta.ch.validate != validate_t.DISABLED) {
                    replay.apply(meta, hdr.sectag.pn);
                }
            }
        }

        tally(meta.verdict);
        if (meta.verdict == verdict_t.OK) {
            send_to_port(meta.ch.port);
        } else if (meta.ch.validate == validate_t.CHECK
                   && meta.verdict == verdict_t.LATE) {
            // A checking channel lets the operator see what it refuses.
            mirror_packet(LATE_SLOT, late_session);
            drop_packet();
        } else {
            drop_packet();
        }
    }
}

control MacsecDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.sectag);
        pkt.emit(hdr.sci);
        pkt.emit(hdr.inner);
    }
}

PNA_NIC(MacsecParser(), MacsecControl(), MacsecDeparser()) main;
