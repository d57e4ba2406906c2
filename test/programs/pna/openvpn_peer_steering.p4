// An OpenVPN server offload on the PNA NIC: UDP datagrams to port 1194 are
// spread over the host's worker vports by peer. A data packet of the second
// format carries a 24-bit peer id, looked up in a table the server fills as
// peers connect; a data packet of the first format has none, and its peer
// is found by source address and port. A peer's key id is kept in a
// register: a change is a key renegotiation, counted per peer. Control
// packets go to the control vport, a new session (a hard reset from a
// client) only within a budget per source per window of about a second,
// counted in a register cell picked by a hash of the source, and under a
// meter over all sources. Data of an unknown peer is dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_OPENVPN = 1194;

const bit<5> P_CONTROL_HARD_RESET_CLIENT_V2 = 7;
const bit<5> P_CONTROL_HARD_RESET_CLIENT_V3 = 10;
const bit<5> P_DATA_V1 = 6;
const bit<5> P_DATA_V2 = 9;

const PortId_t CONTROL_VPORT = (PortId_t) 32w8;
const bit<16> RESETS_PER_WINDOW = 4;
// Timestamps are in nanoseconds: a window is 2^30 of them.
const bit<8> WINDOW_SHIFT = 30;

typedef bit<12> PeerSlot_t;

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

header openvpn_t {
    bit<5> opcode;
    bit<3> keyId;
}

header peer_id_t {
    bit<24> peerId;
}

// Control packets start with the sender's session id.
header session_t {
    bit<64> sessionId;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    openvpn_t  ovpn;
    peer_id_t  peer;
    session_t  session;
}

struct metadata_t {
    bool       known;
    PeerSlot_t slot;
}

parser OvpnParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            PORT_OPENVPN: parse_openvpn;
            default: accept;
        }
    }
    state parse_openvpn {
        pkt.extract(hdr.ovpn);
        transition select(hdr.ovpn.opcode) {
            P_DATA_V1: accept;
            P_DATA_V2: parse_peer;
            default: parse_session;
        }
    }
    state parse_peer {
        pkt.extract(hdr.peer);
        transition accept;
    }
    state parse_session {
        pkt.extract(hdr.session);
        transition accept;
    }
}

control OvpnSteering(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<3>, PeerSlot_t>(4096) last_key_id;
    Counter<bit<32>, PeerSlot_t>(4096, PNA_CounterType_t.PACKETS) rekeys;
    Register<bit<16>, bit<12>>(4096) reset_window;
    Register<bit<16>, bit<12>>(4096) reset_count;
    Hash<bit<12>>(PNA_HashAlgorithm_t.CRC32) source_hash;
    Meter<bit<1>>(1, PNA_MeterType_t.PACKETS) new_sessions;

    action to_worker(PortId_t vport, PeerSlot_t slot) {
        send_to_port(vport);
        meta.known = true;
        meta.slot = slot;
    }
    action unknown_peer() {
        meta.known = false;
        drop_packet();
    }

    table peers {
        key = { hdr.peer.peerId : exact @name("peer_id"); }
        actions = { to_worker; unknown_peer; }
        default_action = unknown_peer();
        size = 4096;
    }
    table legacy_peers {
        key = {
            hdr.ipv4.srcAddr : exact @name("src");
            hdr.udp.srcPort  : exact @name("sport");
        }
        actions = { to_worker; unknown_peer; }
        default_action = unknown_peer();
        size = 4096;
    }

    apply {
        if (!hdr.ovpn.isValid()) {
            return;
        }
        if (hdr.peer.isValid()) {
            peers.apply();
        } else if (hdr.ovpn.opcode == P_DATA_V1) {
            legacy_peers.apply();
        } else {
            bit<5> op = hdr.ovpn.opcode;
            if (op == P_CONTROL_HARD_RESET_CLIENT_V2 || op == P_CONTROL_HARD_RESET_CLIENT_V3) {
                // Counted against the source's budget for this window.
                bit<12> cell = source_hash.get_hash({ hdr.ipv4.srcAddr, hdr.udp.srcPort });
                bit<16> now = (bit<16>) ((bit<64>) istd.timestamp >> WINDOW_SHIFT);
                bit<16> count = reset_count.read(cell);
                if (reset_window.read(cell) != now) {
                    reset_window.write(cell, now);
                    count = 0;
                }
                count = count |+| 1;
                reset_count.write(cell, count);
                if (count > RESETS_PER_WINDOW
                    || new_sessions.execute(0) == PNA_MeterColor_t.RED) {
                    drop_packet();
                    return;
                }
            }
            send_to_port(CONTROL_VPORT);
            return;
        }

        if (meta.known) {
            bit<3> previous = last_key_id.read(meta.slot);
            if (previous != hdr.ovpn.keyId) {
                last_key_id.write(meta.slot, hdr.ovpn.keyId);
                rekeys.count(meta.slot);
            }
        }
    }
}

control OvpnDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.ovpn);
        pkt.emit(hdr.peer);
        pkt.emit(hdr.session);
    }
}

PNA_NIC(OvpnParser(), OvpnSteering(), OvpnDeparser()) main;
