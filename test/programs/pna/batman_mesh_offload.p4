// The data path of a B.A.T.M.A.N. advanced mesh node on its PNA NIC:
// mesh frames (ethertype 0x4305, compatibility version 15) carry a
// batman-adv header and then the client's own Ethernet frame. Unicast
// frames for this node's originator address are decapsulated and given to
// the host's bridge; unicast frames for other originators are forwarded
// one hop on, with the TTL counted down, to the neighbour the routing
// daemon chose (an unknown originator or an expired TTL goes to the
// daemon). Broadcasts are delivered once: the last sequence number seen
// from each originator is kept, and an older or repeated one is dropped.
// OGMs go to the routing daemon, but for this node's own, which come back
// from the neighbours and are only counted. Frames of another version are
// dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_BATADV = 0x4305;
const bit<8>  COMPAT_VERSION = 15;
const PortId_t HOST = (PortId_t) 32w1;
const PortId_t DAEMON = (PortId_t) 32w2;
const bit<32> ORIGINATORS = 1024;

enum bit<8> batadv_type_t {
    IV_OGM = 0x00, BCAST = 0x01, CODED = 0x02, ELP = 0x03, OGM2 = 0x04,
    UNICAST = 0x40, UNICAST_FRAG = 0x41, UNICAST_4ADDR = 0x42, ICMP = 0x43,
    UNICAST_TVLV = 0x44
}

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header batadv_common_t { batadv_type_t packetType; bit<8> version; bit<8> ttl; }
header batadv_unicast_t { bit<8> ttvn; bit<48> dest; }
header batadv_bcast_t { bit<8> reserved; bit<32> seqno; bit<48> orig; }
header batadv_ogm_t {
    bit<8> flags; bit<32> seqno; bit<48> orig; bit<48> prevSender;
    bit<8> reserved; bit<8> tq; bit<16> tvlvLen;
}
header_union batadv_body_t {
    batadv_unicast_t unicast;
    batadv_bcast_t   bcast;
    batadv_ogm_t     ogm;
}

struct headers_t {
    ethernet_t      outer;
    batadv_common_t batadv;
    batadv_body_t   body;
    ethernet_t      inner;
}

struct metadata_t {
    bit<48> self;
}

parser MeshParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.outer);
        transition select(hdr.outer.etherType) {
            ETHERTYPE_BATADV: batadv;
            default: accept;
        }
    }
    state batadv {
        pkt.extract(hdr.batadv);
        transition select(hdr.batadv.version, hdr.batadv.packetType) {
            (COMPAT_VERSION, batadv_type_t.UNICAST): unicast;
            (COMPAT_VERSION, batadv_type_t.BCAST): bcast;
            (COMPAT_VERSION, batadv_type_t.IV_OGM): ogm;
            default: accept;
        }
    }
    state unicast {
        pkt.extract(hdr.body.unicast);
        transition inner;
    }
    state bcast {
        pkt.extract(hdr.body.bcast);
        transition inner;
    }
    state ogm {
        pkt.extract(hdr.body.ogm);
        transition accept;
    }
    state inner {
        pkt.extract(hdr.inner);
        transition accept;
    }
}

control MeshControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<32>>(ORIGINATORS) last_bcast;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) orig_hash;
    Counter<bit<64>, bit<8>>(8, PNA_CounterType_t.PACKETS) stats;

    action set_self(bit<48> orig) { meta.self = orig; }
    table identity {
        actions = { set_self; }
        default_action = set_self(48w0x02ba7a000001);
    }

    action decapsulate() {
        hdr.outer.setInvalid();
        hdr.batadv.setInvalid();
        hdr.body.unicast.setInvalid();
        hdr.body.bcast.setInvalid();
    }
    action to_host() {
        decapsulate();
        send_to_port(HOST);
    }
    action next_hop(bit<48> neighbour, bit<48> ownMac, PortId_t port) {
        hdr.outer.dst = neighbour;
        hdr.outer.src = ownMac;
        hdr.batadv.ttl = hdr.batadv.ttl - 1;
        send_to_port(port);
    }
    action to_daemon() { send_to_port(DAEMON); }
    table routes {
        key = { hdr.body.unicast.dest: exact @name("originator"); }
        actions = { next_hop; to_daemon; }
        const default_action = to_daemon();
        size = ORIGINATORS;
    }

    apply {
        if (!hdr.batadv.isValid()) {
            send_to_port(HOST);
            exit;
        }
        if (hdr.batadv.version != COMPAT_VERSION) {
            stats.count(0);
            drop_packet();
            exit;
        }
        identity.apply();
        if (hdr.body.unicast.isValid()) {
            if (hdr.body.unicast.dest == meta.self) {
                stats.count(1);
                to_host();
            } else if (hdr.batadv.ttl <= 1) {
                stats.count(2);
                to_daemon();
            } else {
                routes.apply();
            }
        } else if (hdr.body.bcast.isValid()) {
            bit<32> slot = orig_hash.get_hash(32w0, { hdr.body.bcast.orig }, ORIGINATORS);
            bit<32> last = last_bcast.read(slot);
            // Serial number order: a difference below 2^31 is newer.
            bit<32> ahead = hdr.body.bcast.seqno - last;
            if (hdr.body.bcast.orig == meta.self || ahead == 0 || ahead[31:31] == 1) {
                stats.count(3);
                drop_packet();
            } else {
                last_bcast.write(slot, hdr.body.bcast.seqno);
                to_host();
            }
        } else if (hdr.body.ogm.isValid() && hdr.body.ogm.orig == meta.self) {
            stats.count(4);
            drop_packet();
        } else {
            to_daemon();
        }
    }
}

control MeshDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.outer);
        pkt.emit(hdr.batadv);
        pkt.emit(hdr.body);
        pkt.emit(hdr.inner);
    }
}

PNA_NIC(MeshParser(), MeshControl(), MeshDeparser()) main;
