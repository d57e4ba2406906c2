// A WireGuard tunnel demultiplexer in front of the host's tunnel devices.
// Transport messages are matched to a peer by their outer addresses and the
// receiver index the host handed out; each peer has a replay window (the
// highest counter seen and a 32-bit bitmap below it) kept in registers, so
// replays never cost a decryption. Handshake and cookie messages are spread
// over the host's handshake queues by a hash of the sender; malformed,
// unknown and replayed packets are mirrored to an analyser and dropped.
// The outer IPv4 header may carry options, read as a stack of words.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<32> PEER_SLOTS = 2048;
const bit<32> WINDOW_BITS = 32;

const PortId_t HOST_PORT = (PortId_t) 32w1;
const MirrorSlotId_t BAD_SLOT = (MirrorSlotId_t) 8w1;
const MirrorSessionId_t ANALYSER_SESSION = (MirrorSessionId_t) 16w7;

enum bit<8> WgType {
    INITIATION = 1,
    RESPONSE   = 2,
    COOKIE     = 3,
    TRANSPORT  = 4
}

enum Reason {
    OK,
    MALFORMED,
    UNKNOWN_PEER,
    REPLAYED,
    STALE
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

header ipv4_word_t {
    bit<32> data;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

// The fields WireGuard puts on the wire are little-endian.
header wg_common_t {
    WgType  msgType;
    bit<24> reserved;
}

header wg_transport_t {
    bit<32> receiverLe;
    bit<64> counterLe;
}

header wg_handshake_t {
    bit<32> senderLe;
}

struct headers_t {
    ethernet_t     ethernet;
    ipv4_t         ipv4;
    ipv4_word_t[10] options;
    udp_t          udp;
    wg_common_t    wg;
    wg_transport_t transport;
    wg_handshake_t handshake;
}

struct peer_t {
    bit<16>  slot;
    PortId_t device;
}

struct meta_t {
    peer_t  peer;
    Reason  reason;
    bit<4>  optWords;
    bit<32> receiver;
    bit<64> counter;
}

bit<32> le32(in bit<32> x) {
    return x[7:0] ++ x[15:8] ++ x[23:16] ++ x[31:24];
}

bit<64> le64(in bit<64> x) {
    return le32(x[31:0]) ++ le32(x[63:32]);
}

// The counter cell of each reason a packet is refused for.
bit<8> reason_code(in Reason r) {
    if (r == Reason.MALFORMED) {
        return 1;
    } else if (r == Reason.UNKNOWN_PEER) {
        return 2;
    } else if (r == Reason.REPLAYED) {
        return 3;
    } else if (r == Reason.STALE) {
        return 4;
    }
    return 0;
}

parser WgParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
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
        verify(hdr.ipv4.ihl >= 5, error.ParserInvalidArgument);
        meta.optWords = hdr.ipv4.ihl - 5;
        transition select(meta.optWords) {
            0: parse_l4;
            default: parse_option_word;
        }
    }
    state parse_option_word {
        pkt.extract(hdr.options.next);
        meta.optWords = meta.optWords - 1;
        transition select(meta.optWords) {
            0: parse_l4;
            default: parse_option_word;
        }
    }
    state parse_l4 {
        transition select(hdr.ipv4.protocol, hdr.ipv4.fragOffset, hdr.ipv4.flags[0:0]) {
            (PROTO_UDP, 0, 0): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        // The host's listening ports: 51820 and a block of 16 above 51900.
        transition select(hdr.udp.dstPort) {
            51820: parse_wg;
            51900 .. 51915: parse_wg;
            default: accept;
        }
    }
    state parse_wg {
        pkt.extract(hdr.wg);
        transition select(hdr.wg.msgType, hdr.wg.reserved) {
            (WgType.TRANSPORT, 0): parse_transport;
            (WgType.INITIATION, 0): parse_handshake;
            (WgType.RESPONSE, 0): parse_handshake;
            (WgType.COOKIE, 0): parse_cookie;
            default: accept;
        }
    }
    state parse_transport {
        pkt.extract(hdr.transport);
        meta.receiver = le32(hdr.transport.receiverLe);
        meta.counter = le64(hdr.transport.counterLe);
        transition accept;
    }
    state parse_handshake {
        pkt.extract(hdr.handshake);
        transition accept;
    }
    // A cookie reply names the receiver in the same place a transport does.
    state parse_cookie {
        wg_handshake_t receiver = pkt.lookahead<wg_handshake_t>();
        meta.receiver = le32(receiver.senderLe);
        transition accept;
    }
}

// The replay window of one peer; sets reason to REPLAYED or STALE when the
// counter was seen already or lies below the window.
control ReplayCheck(in bit<16> slot, in bit<64> counter, inout Reason reason) {
    Register<bit<64>, bit<16>>(PEER_SLOTS) highest;
    Register<bit<32>, bit<16>>(PEER_SLOTS) window;

    apply {
        bit<64> top = highest.read(slot);
        bit<32> seen = window.read(slot);
        if (counter > top) {
            bit<64> ahead = counter - top;
            if (ahead < (bit<64>) WINDOW_BITS) {
                seen = (seen << (bit<8>) ahead) | 1;
            } else {
                seen = 1;
            }
            highest.write(slot, counter);
            window.write(slot, seen);
        } else {
            bit<64> behind = top - counter;
            if (behind >= (bit<64>) WINDOW_BITS) {
                reason = Reason.STALE;
            } else {
                bit<32> bit_of = 32w1 << (bit<8>) behind;
                if (seen & bit_of != 0) {
                    reason = Reason.REPLAYED;
                } else {
                    window.write(slot, seen | bit_of);
                }
            }
        }
    }
}

control WgControl(inout headers_t hdr, inout meta_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    ReplayCheck() replay;
    Counter<bit<64>, bit<8>>(8, PNA_CounterType_t.PACKETS_AND_BYTES) rejected;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) queue_hash;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) peer_traffic;

    action to_peer(bit<16> slot, PortId_t device) {
        meta.peer.slot = slot;
        meta.peer.device = device;
        peer_traffic.count();
    }
    action no_peer() {
        meta.reason = Reason.UNKNOWN_PEER;
        peer_traffic.count();
    }
    table peers {
        key = {
            hdr.ipv4.srcAddr : exact @name("outer_src");
            hdr.ipv4.dstAddr : exact @name("outer_dst");
            meta.receiver    : exact @name("receiver");
        }
        actions = { to_peer; no_peer; }
        const default_action = no_peer();
        pna_direct_counter = peer_traffic;
        size = PEER_SLOTS;
    }

    // Handshakes to one of the host's queues; a peer roaming behind NAT
    // changes its source port, so the port is left out of the hash.
    action to_handshake_queue(PortId_t first, bit<16> queues) {
        bit<16> q = queue_hash.get_hash(16w0,
            { hdr.ipv4.srcAddr, hdr.handshake.senderLe }, queues);
        send_to_port((PortId_t) ((bit<32>) first + (bit<32>) q));
    }
    table handshake_queues {
        key = {
            hdr.wg.msgType : exact @name("type");
        }
        actions = { to_handshake_queue; NoAction; }
        const entries = {
            WgType.INITIATION : to_handshake_queue((PortId_t) 32w16, 4);
            WgType.RESPONSE   : to_handshake_queue((PortId_t) 32w16, 4);
        }
        const default_action = NoAction();
    }

    action reject(Reason why) {
        rejected.count(reason_code(why));
        mirror_packet(BAD_SLOT, ANALYSER_SESSION);
        drop_packet();
    }

    apply {
        if (!hdr.udp.isValid() || istd.parser_error != error.NoError) {
            send_to_port(HOST_PORT);
            exit;
        }
        if (!hdr.wg.isValid()) {
            // A WireGuard port with an unknown message type.
            reject(Reason.MALFORMED);
            exit;
        }
        meta.reason = Reason.OK;
        if (hdr.handshake.isValid()) {
            if (handshake_queues.apply().miss) {
                reject(Reason.MALFORMED);
            }
            exit;
        }
        // Data carries at least an authentication tag (16 bytes).
        if (hdr.transport.isValid() && hdr.udp.length < 8 + 16 + 16) {
            reject(Reason.MALFORMED);
            exit;
        }
        // Transport data and cookie replies both name their receiver; a
        // cookie reply goes to the peer's device for its state machine.
        peers.apply();
        if (meta.reason == Reason.OK && hdr.transport.isValid()) {
            replay.apply(meta.peer.slot, meta.counter, meta.reason);
        }
        if (meta.reason != Reason.OK) {
            reject(meta.reason);
            exit;
        }
        send_to_port(meta.peer.device);
    }
}

control WgDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.options);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.wg);
        pkt.emit(hdr.transport);
        pkt.emit(hdr.handshake);
    }
}

PNA_NIC(WgParser(), WgControl(), WgDeparser()) main;
