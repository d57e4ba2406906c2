// The PNA NIC of a BGP Monitoring Protocol (BMP) collector: routers open
// TCP sessions to the collector (port 11019) and stream BMP messages, each
// with a common header (version 3, length, type) and, for the messages
// about one BGP peer, a per-peer header (peer type, flags, distinguisher,
// address, AS, BGP identifier, timestamp). Route Monitoring and Route
// Mirroring messages are steered to the collector cores by a hash of the
// router and the peer address, so that one peer's updates stay in order
// on one core; Peer Up and Peer Down go to the core that keeps the peer
// table; Initiation, Termination and Statistics Reports to the control
// core. Messages of other versions, and per-peer messages too short to
// hold their header, are dropped. The number of messages of each peer
// slot is kept, saturating, for the operators' dashboard.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> BMP_PORT = 11019;
const PortId_t NETWORK = (PortId_t) 32w0;
const PortId_t CONTROL_CORE = (PortId_t) 32w1;
const PortId_t PEER_TABLE_CORE = (PortId_t) 32w2;
const bit<32> PEER_SLOTS = 4096;

enum bit<8> bmp_type_t {
    ROUTE_MONITORING = 0, STATISTICS = 1, PEER_DOWN = 2, PEER_UP = 3,
    INITIATION = 4, TERMINATION = 5, ROUTE_MIRRORING = 6
}

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> protocol;
    bit<16> csum; bit<32> src; bit<32> dst;
}
header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seq; bit<32> ack;
    bit<4> dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> csum; bit<16> urgent;
}
header bmp_t { bit<8> version; bit<32> length; bmp_type_t msgType; }
header per_peer_t {
    bit<8> peerType; bit<1> ipv6; bit<1> postPolicy; bit<1> twoOctetAs; bit<5> flagsRsvd;
    bit<64> distinguisher; bit<128> address; bit<32> asn; bit<32> bgpId;
    bit<32> seconds; bit<32> microseconds;
}

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    tcp_t      tcp;
    bmp_t      bmp;
    per_peer_t peer;
}

struct peer_key_t {
    bit<32>  router;
    bit<64>  distinguisher;
    bit<128> address;
}

struct metadata_t {
    peer_key_t key;
    bit<32>    slot;
}

parser BmpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.frag, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): tcp;
            default: accept;
        }
    }
    state tcp {
        pkt.extract(hdr.tcp);
        transition select(hdr.tcp.dataOffset, hdr.tcp.dstPort, hdr.ipv4.totalLen) {
            (_, _, 0 .. 40): accept;
            (5, BMP_PORT, _): bmp;
            default: accept;
        }
    }
    state bmp {
        pkt.extract(hdr.bmp);
        transition select(hdr.bmp.version, hdr.bmp.msgType) {
            (3, bmp_type_t.ROUTE_MONITORING): per_peer;
            (3, bmp_type_t.STATISTICS): per_peer;
            (3, bmp_type_t.PEER_DOWN): per_peer;
            (3, bmp_type_t.PEER_UP): per_peer;
            (3, bmp_type_t.ROUTE_MIRRORING): per_peer;
            default: accept;
        }
    }
    state per_peer {
        // A message too short for its per-peer header is left unread.
        transition select(hdr.bmp.length) {
            0 .. 47: accept;
            default: read_peer;
        }
    }
    state read_peer {
        pkt.extract(hdr.peer);
        transition accept;
    }
}

control BmpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) peer_hash;
    Register<bit<16>, bit<32>>(PEER_SLOTS) messages;

    action collector(bit<32> first, bit<32> cores) {
        send_to_port((PortId_t) (first + peer_hash.get_hash(32w0, meta.key, cores)));
    }
    action to_port(PortId_t p) { send_to_port(p); }
    action discard() { drop_packet(); }

    table kinds {
        key = {
            hdr.bmp.version: exact;
            hdr.bmp.msgType: exact;
            hdr.peer.isValid(): exact;
        }
        actions = { collector; to_port; discard; }
        const default_action = discard();
        const entries = {
            (3, bmp_type_t.ROUTE_MONITORING, true): collector(16, 8);
            (3, bmp_type_t.ROUTE_MIRRORING, true): collector(16, 8);
            (3, bmp_type_t.PEER_UP, true): to_port(PEER_TABLE_CORE);
            (3, bmp_type_t.PEER_DOWN, true): to_port(PEER_TABLE_CORE);
            (3, bmp_type_t.STATISTICS, true): to_port(CONTROL_CORE);
            (3, bmp_type_t.INITIATION, false): to_port(CONTROL_CORE);
            (3, bmp_type_t.TERMINATION, false): to_port(CONTROL_CORE);
        }
    }

    apply {
        if (!hdr.bmp.isValid()) {
            send_to_port(hdr.tcp.isValid() && hdr.tcp.dstPort == BMP_PORT ? CONTROL_CORE : NETWORK);
            exit;
        }
        meta.key = { hdr.ipv4.src, 0, 0 };
        if (hdr.peer.isValid()) {
            meta.key.distinguisher = hdr.peer.distinguisher;
            // An IPv4 peer's address is in the low 32 bits.
            meta.key.address = hdr.peer.ipv6 == 1 ? hdr.peer.address :
                               (bit<128>) hdr.peer.address[31:0];
            meta.slot = peer_hash.get_hash(32w0, meta.key, PEER_SLOTS);
            messages.write(meta.slot, messages.read(meta.slot) |+| 1);
        }
        kinds.apply();
    }
}

control BmpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.bmp);
        pkt.emit(hdr.peer);
    }
}

PNA_NIC(BmpParser(), BmpControl(), BmpDeparser()) main;
