// Guards the layer-2 control protocols that reach a NIC's access ports.
// Frames to the reserved bridge group addresses are recognised (a value
// set holds the ones the site uses) and their protocol is parsed: spanning
// tree BPDUs behind an LLC header, LACP and marker frames of the slow
// protocols, and LLDP with its first TLV read ahead. An edge port that
// sends a BPDU is shut (BPDU guard, a register bit per port, until the
// controller clears it); a BPDU that claims a better root than the port's
// allowance is refused (root guard); LLDP is sampled to the CPU at a rate
// per port, and LACP always goes to the CPU with a tag naming the reason.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_SLOW = 0x8809;
const bit<16> ETHERTYPE_LLDP = 0x88cc;
const bit<48> BRIDGE_GROUP = 0x0180c2000000;
const PortIdUint_t QUARANTINE_PORT = 0xfffffff0;

enum bit<8> Punt_t { NONE = 0, LACP = 1, LLDP = 2, BPDU_GUARD = 3, ROOT_GUARD = 4 }
enum bit<8> SlowSubtype_t { LACP = 1, MARKER = 2 }
typedef bit<9> PortIdx_t;
type bit<16> BridgePriority_t;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> lengthOrType;
}

header llc_t {
    bit<8> dsap;
    bit<8> ssap;
    bit<8> ctrl;
}

header bpdu_t {
    bit<16>          protocolId;
    bit<8>           version;
    bit<8>           bpduType;
    bit<8>           flags;
    BridgePriority_t rootPriority;
    bit<48>          rootMac;
    bit<32>          rootPathCost;
}

header slow_t {
    SlowSubtype_t subtype;
    bit<8>        version;
}

header lldp_tlv_t {
    bit<7> type;
    bit<9> length;
}

header_union l2cp_t {
    bpdu_t     bpdu;
    slow_t     slow;
    lldp_tlv_t lldp;
}

// Put in front of frames for the CPU; the driver strips it.
header punt_tag_t {
    Punt_t  reason;
    bit<8>  reserved;
    bit<16> port;
}

struct headers_t {
    punt_tag_t punt;
    ethernet_t ethernet;
    llc_t      llc;
    l2cp_t     l2cp;
}

struct port_policy_t {
    bool             edge;
    BridgePriority_t bestRoot;
    bit<8>           lldpPerMille;
}

struct metadata_t {
    PortIdx_t     port;
    port_policy_t policy;
    Punt_t        punt;
    bool          reserved;
    bit<1>        shut;
}

// A root bridge id is better when it is lower: priority first, then MAC.
bool better_root(in BridgePriority_t p, in bit<48> mac, in BridgePriority_t limit) {
    bit<64> claimed = (bit<16>) p ++ mac;
    bit<64> allowed = (bit<16>) limit ++ 48w0;
    return claimed < allowed;
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    value_set<bit<48>>(8) site_groups;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.dstAddr) {
            BRIDGE_GROUP &&& 0xfffffffffff0: reserved_group;
            site_groups: reserved_group;
            default: accept;
        }
    }
    state reserved_group {
        meta.reserved = true;
        transition select(hdr.ethernet.lengthOrType) {
            0x0000 .. 0x05dc: parse_llc;
            ETHERTYPE_SLOW: parse_slow;
            ETHERTYPE_LLDP: parse_lldp;
            default: accept;
        }
    }
    state parse_llc {
        pkt.extract(hdr.llc);
        transition select(hdr.llc.dsap, hdr.llc.ssap, hdr.llc.ctrl) {
            (0x42, 0x42, 0x03): parse_bpdu;
            default: accept;
        }
    }
    state parse_bpdu {
        transition select(pkt.lookahead<bit<16>>()) {
            0: extract_bpdu;
            default: accept;
        }
    }
    state extract_bpdu {
        pkt.extract(hdr.l2cp.bpdu);
        transition accept;
    }
    state parse_slow {
        pkt.extract(hdr.l2cp.slow);
        transition accept;
    }
    state parse_lldp {
        // The first TLV must be the chassis id.
        transition select(pkt.lookahead<lldp_tlv_t>().type) {
            1: extract_lldp;
            default: accept;
        }
    }
    state extract_lldp {
        pkt.extract(hdr.l2cp.lldp);
        transition accept;
    }
}

control GuardControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<1>, PortIdx_t>(512) shut_ports;
    Random<bit<10>>(0, 999) dice;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) punts;

    action policy(bit<1> edge, BridgePriority_t bestRoot, bit<8> lldpPerMille) {
        meta.policy = (port_policy_t) { edge = edge == 1, bestRoot = bestRoot,
                                        lldpPerMille = lldpPerMille };
        meta.shut = shut_ports.read(meta.port);
    }
    action default_policy() {
        meta.policy = { false, (BridgePriority_t) 16w0, 8w10 };
        meta.shut = shut_ports.read(meta.port);
    }
    @name("port_policy")
    table ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { policy; default_policy; }
        const default_action = default_policy();
        size = 512;
    }

    action shut() {
        shut_ports.write(meta.port, 1);
        meta.punt = Punt_t.BPDU_GUARD;
    }

    action tag(PortIdx_t port) {
        hdr.punt.setValid();
        hdr.punt = { meta.punt, 0, (bit<16>) port };
        send_to_port((PortId_t) (InterfaceIdUint_t) PNA_PORT_CPU);
    }
    action quarantine() {
        send_to_port((PortId_t) QUARANTINE_PORT);
    }
    table punt_path {
        key = { meta.punt : exact @name("reason"); }
        actions = { tag; quarantine; }
        const default_action = quarantine();
        const entries = {
            Punt_t.LACP       : tag(0);
            Punt_t.LLDP       : tag(0);
            Punt_t.BPDU_GUARD : tag(0x1ff);
            Punt_t.ROOT_GUARD : quarantine();
        }
        pna_direct_counter = punts;
        size = 8;
    }

    apply {
        meta.port = (PortIdx_t) (PortIdUint_t) istd.input_port;
        ports.apply();
        if (meta.shut == 1) {
            // A shut port sends nothing on until the controller clears it.
            send_to_port((PortId_t) QUARANTINE_PORT);
            exit;
        }
        if (!meta.reserved) {
            return;
        }
        if (hdr.l2cp.bpdu.isValid()) {
            if (meta.policy.edge) {
                shut();
            } else if (better_root(hdr.l2cp.bpdu.rootPriority, hdr.l2cp.bpdu.rootMac,
                                   meta.policy.bestRoot)) {
                meta.punt = Punt_t.ROOT_GUARD;
            }
        } else if (hdr.l2cp.slow.isValid()) {
            meta.punt = hdr.l2cp.slow.subtype == SlowSubtype_t.LACP ? Punt_t.LACP : Punt_t.NONE;
        } else if (hdr.l2cp.lldp.isValid()) {
            bit<10> roll = dice.read();
            meta.punt = roll < (bit<10>) meta.policy.lldpPerMille ? Punt_t.LLDP : Punt_t.NONE;
        }
        if (meta.punt != Punt_t.NONE) {
            punt_path.apply();
            // A tag made without a port names the port the frame came in on.
            if (hdr.punt.isValid() && hdr.punt.port == 0) {
                hdr.punt.port = (bit<16>) meta.port;
            }
        }
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
