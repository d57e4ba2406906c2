// A PPPoE discovery filter on the subscriber side of a broadband NIC. PADI
// and PADR from subscribers are policed per access port (a flood of PADIs
// is the usual way to exhaust a BRAS), and must be broadcast (PADI) or
// unicast to a known access concentrator (PADR). PADO and PADS coming from
// the subscriber side are spoofed offers and are dropped, as is discovery
// with a non-zero session id where the code wants zero, or a version/type
// other than 1/1. PADT passes only for a session the host opened: the
// session table is filled by the control plane. Discovery that passes goes
// to the BRAS queue, each code counted; session traffic is untouched.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_PPPOE_DISCOVERY = 0x8863;
const bit<16> ETHERTYPE_PPPOE_SESSION = 0x8864;
const bit<48> BROADCAST = 0xffffffffffff;

const bit<8> CODE_PADI = 0x09;
const bit<8> CODE_PADO = 0x07;
const bit<8> CODE_PADR = 0x19;
const bit<8> CODE_PADS = 0x65;
const bit<8> CODE_PADT = 0xa7;

const PortId_t BRAS_QUEUE = (PortId_t) 32w1;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header pppoe_t {
    bit<4>  version;
    bit<4>  type;
    bit<8>  code;
    bit<16> sessionId;
    bit<16> length;
}

struct headers_t {
    ethernet_t ethernet;
    pppoe_t    pppoe;
}

struct metadata_t {
    bit<8> port_index;
    bool   discovery;
}

parser DiscoveryParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                       in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        meta.discovery = hdr.ethernet.etherType == ETHERTYPE_PPPOE_DISCOVERY;
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_PPPOE_DISCOVERY: parse_pppoe;
            ETHERTYPE_PPPOE_SESSION: parse_pppoe;
            default: accept;
        }
    }
    state parse_pppoe {
        pkt.extract(hdr.pppoe);
        transition accept;
    }
}

control DiscoveryControl(inout headers_t hdr, inout metadata_t meta,
                         in pna_main_input_metadata_t istd,
                         inout pna_main_output_metadata_t ostd) {
    Meter<bit<8>>(64, PNA_MeterType_t.PACKETS) discovery_rate;
    Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS) codes;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) ac_hits;

    action access_port(bit<8> index) {
        meta.port_index = index;
    }
    table access_ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { access_port; NoAction; }
        default_action = NoAction();
        size = 64;
    }

    action known_ac() {
        ac_hits.count();
    }
    table concentrators {
        key = { hdr.ethernet.dstAddr : exact @name("ac_mac"); }
        actions = { known_ac; NoAction; }
        default_action = NoAction();
        pna_direct_counter = ac_hits;
        size = 16;
    }

    table sessions {
        key = {
            hdr.pppoe.sessionId    : exact @name("session_id");
            hdr.ethernet.srcAddr   : exact @name("subscriber_mac");
        }
        actions = { NoAction; }
        default_action = NoAction();
        size = 16384;
    }

    // What each code must look like before it counts as well-formed.
    action refuse() {
        drop_packet();
    }
    action accept_discovery() {
        send_to_port(BRAS_QUEUE);
    }
    table code_rules {
        key = {
            hdr.pppoe.code            : exact @name("code");
            hdr.pppoe.sessionId == 0  : exact @name("no_session");
        }
        actions = { refuse; accept_discovery; }
        const entries = {
            (CODE_PADI, true)  : accept_discovery();
            (CODE_PADR, true)  : accept_discovery();
            (CODE_PADT, false) : accept_discovery();
            // Offers and confirmations only ever come from the network.
            (CODE_PADO, true)  : refuse();
            (CODE_PADS, false) : refuse();
        }
        default_action = refuse();
    }

    apply {
        if (!hdr.pppoe.isValid() || !meta.discovery) {
            return;
        }
        codes.count(hdr.pppoe.code);
        if (hdr.pppoe.version != 1 || hdr.pppoe.type != 1 ||
            !access_ports.apply().hit) {
            drop_packet();
            return;
        }
        code_rules.apply();
        if (hdr.pppoe.code == CODE_PADI) {
            if (hdr.ethernet.dstAddr != BROADCAST) {
                drop_packet();
            }
        } else if (hdr.pppoe.code == CODE_PADR) {
            if (!concentrators.apply().hit) {
                drop_packet();
            }
        } else if (hdr.pppoe.code == CODE_PADT) {
            if (!sessions.apply().hit) {
                drop_packet();
            }
        }
        if ((hdr.pppoe.code == CODE_PADI || hdr.pppoe.code == CODE_PADR) &&
            discovery_rate.execute(meta.port_index) != PNA_MeterColor_t.GREEN) {
            drop_packet();
        }
    }
}

control DiscoveryDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                          in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.pppoe);
    }
}

PNA_NIC(DiscoveryParser(), DiscoveryControl(), DiscoveryDeparser()) main;
