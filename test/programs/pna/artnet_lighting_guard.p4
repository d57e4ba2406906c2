// A guard for an Art-Net lighting network in a theatre. Art-Net runs over
// UDP (port 6454, and whatever ports the control plane adds to a value set
// for older nodes); every packet starts with "Art-Net" and a zero byte,
// then a little-endian opcode. ArtDmx frames carry a sequence number per
// universe, and a frame older than the last one seen for its universe
// (modulo 256, as a signed difference; 0 means "not sequenced") is a late
// duplicate from a backup console and is dropped. Universes are patched
// to dimmer racks through an action profile shared by the patch table;
// consoles are the only sources allowed to send DMX, and ArtPoll from
// anywhere is answered by the host. A frame of another opcode leaves at
// once through an action that exits.
#include <core.p4>
#include <pna.p4>

const bit<64> ARTNET_ID = 0x4172742D4E657400;     // "Art-Net\0"

enum bit<8> Role_t { NONE = 0, CONSOLE = 1, BACKUP_CONSOLE = 2, VISUALISER = 3 }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
header artnet_t { bit<64> id; bit<16> opcodeLE; }
header dmx_t {
    bit<16> protVer; bit<8> sequence; bit<8> physical;
    bit<8> subUni; bit<8> net; bit<16> length;
}
struct headers_t { ethernet_t ethernet; ipv4_t ipv4; udp_t udp; artnet_t artnet; dmx_t dmx; }

struct metadata_t { Role_t role; bit<15> universe; }

bit<16> le16(in bit<16> v) { return v[7:0] ++ v[15:8]; }

parser ArtParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(4) legacy_ports;
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            0x0800: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, 17): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            6454: parse_artnet;
            legacy_ports: parse_artnet;
            default: accept;
        }
    }
    state parse_artnet {
        pkt.extract(hdr.artnet);
        transition select(hdr.artnet.id, hdr.artnet.opcodeLE) {
            (ARTNET_ID, 0x0050): parse_dmx;     // OpDmx 0x5000, little-endian
            default: accept;
        }
    }
    state parse_dmx {
        pkt.extract(hdr.dmx);
        meta.universe = hdr.dmx.net[6:0] ++ hdr.dmx.subUni;
        transition accept;
    }
}

control ArtControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    ActionProfile(64) racks;
    Register<bit<8>, bit<15>>(32768) last_seq;
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS) late;

    action source(Role_t role) { meta.role = role; }
    table sources {
        key = { hdr.ipv4.src : exact @name("src"); }
        actions = { source; }
        const default_action = source(Role_t.NONE);
        size = 64;
    }

    action to_rack(PortId_t port, bit<48> mac) {
        hdr.ethernet.dst = mac;
        send_to_port(port);
    }
    action unpatched() { drop_packet(); }
    table patch {
        key = { meta.universe : exact @name("universe"); }
        actions = { to_rack; unpatched; }
        pna_implementation = racks;
        size = 32768;
    }

    action other_opcode() {
        send_to_port((PortId_t)0);
        exit;
    }
    table opcodes {
        key = { le16(hdr.artnet.opcodeLE) : ternary @name("opcode"); }
        actions = { other_opcode; NoAction; }
        const entries = {
            0x5000 &&& 0xFFFF: NoAction();      // OpDmx
            0x2000 &&& 0xFFFF: NoAction();      // OpPoll
        }
        const default_action = other_opcode();
    }

    apply {
        if (!hdr.artnet.isValid() || hdr.artnet.id != ARTNET_ID) {
            send_to_port((PortId_t)0);
            return;
        }
        opcodes.apply();
        if (!hdr.dmx.isValid()) {
            send_to_port((PortId_t)0);      // OpPoll: the host answers
            return;
        }
        sources.apply();
        if (meta.role != Role_t.CONSOLE && meta.role != Role_t.BACKUP_CONSOLE) {
            drop_packet();
            return;
        }
        if (hdr.dmx.sequence != 0) {
            bit<8> last = last_seq.read(meta.universe);
            int<8> ahead = (int<8>)(hdr.dmx.sequence - last);
            if (last != 0 && ahead <= 0) {
                late.count((bit<2>)(bit<8>)meta.role);
                drop_packet();
                return;
            }
            last_seq.write(meta.universe, hdr.dmx.sequence);
        }
        patch.apply();
    }
}

control ArtDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(ArtParser(), ArtControl(), ArtDeparser()) main;
