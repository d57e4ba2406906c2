// A guard for a stage-lighting network on the PNA NIC of its gateway:
// consoles send streaming ACN (E1.31, "sACN") on UDP port 5568 to the
// multicast group of each DMX universe (239.255.hi.lo). Every packet has a
// root layer (preamble, the "ASC-E1.17" identifier, the sender's CID), a
// framing layer (source name, priority, sequence number, options,
// universe) and, for data, a DMP layer with the start code and slots.
// The gateway lets each port's consoles drive only the universes patched
// to it; it caps the priority of consoles on the house ports so that the
// show console always wins the merge; it drops packets sent to another
// universe's group, preview data, and packets that arrive out of order
// for their universe (a sequence number at most 20 behind the last one).
// Stream-terminated packets and universe discovery go to the control
// core, which keeps the sources list.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> SACN_PORT = 5568;
const bit<96> ACN_ID = 0x4153432d45312e3137000000;   // "ASC-E1.17"
const PortId_t DIMMERS = (PortId_t) 32w3;
const PortId_t CONTROL_CORE = (PortId_t) 32w1;
const bit<32> UNIVERSES = 1024;

enum bit<32> root_vector_t { DATA = 4, EXTENDED = 8 }
enum bit<32> framing_vector_t { SYNC = 1, DATA = 2 }
enum bit<2> port_class_t { UNPATCHED = 0, HOUSE = 1, SHOW = 2 }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> protocol;
    bit<16> csum; bit<32> src; bit<8> dst0; bit<8> dst1; bit<16> dstUniverse;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> len; bit<16> csum; }
header root_t {
    bit<16> preamble; bit<16> postamble; bit<96> acnId;
    bit<4> flags; bit<12> length; root_vector_t vector; bit<128> cid;
}
header framing_t {
    bit<4> flags; bit<12> length; framing_vector_t vector;
    bit<512> sourceName; bit<8> priority; bit<16> syncAddress;
    bit<8> sequence; bit<1> preview; bit<1> terminated; bit<1> forceSync; bit<5> optRsvd;
    bit<16> universe;
}
header dmp_t {
    bit<4> flags; bit<12> length; bit<8> vector; bit<8> addressType;
    bit<16> firstAddress; bit<16> increment; bit<16> count; bit<8> startCode;
}

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;   // the group's last two octets are the universe
    udp_t      udp;
    root_t     root;
    framing_t  framing;
    dmp_t      dmp;
}

struct metadata_t {
    port_class_t portClass;
    bit<8>       maxPriority;
}

parser SacnParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (5, 0, PROTO_UDP): udp;
            default: accept;
        }
    }
    state udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            SACN_PORT: root;
            default: accept;
        }
    }
    state root {
        pkt.extract(hdr.root);
        transition select(hdr.root.preamble, hdr.root.acnId, hdr.root.vector) {
            (0x0010, ACN_ID, root_vector_t.DATA): framing;
            default: accept;
        }
    }
    state framing {
        pkt.extract(hdr.framing);
        transition select(hdr.framing.vector) {
            framing_vector_t.DATA: dmp;
            default: accept;
        }
    }
    state dmp {
        pkt.extract(hdr.dmp);
        transition accept;
    }
}

control SacnControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<8>, bit<16>>(UNIVERSES) last_sequence;
    Counter<bit<32>, bit<8>>(4, PNA_CounterType_t.PACKETS) discarded;

    action port_class(port_class_t c, bit<8> maxPriority) {
        meta.portClass = c;
        meta.maxPriority = maxPriority;
    }
    table ports {
        key = { istd.input_port: exact; }
        actions = { port_class; }
        const default_action = port_class(port_class_t.UNPATCHED, 0);
        const entries = {
            (PortId_t) 32w4: port_class(port_class_t.SHOW, 200);
            (PortId_t) 32w5: port_class(port_class_t.HOUSE, 100);
            (PortId_t) 32w6: port_class(port_class_t.HOUSE, 100);
        }
    }

    action patched() { }
    action not_patched() {
        discarded.count(0);
        drop_packet();
    }
    table patch {
        key = {
            meta.portClass: exact;
            hdr.framing.universe: range;
        }
        actions = { patched; not_patched; }
        const default_action = not_patched();
        const entries = {
            (port_class_t.SHOW, 1 .. 512): patched();
            (port_class_t.HOUSE, 1 .. 8): patched();
            (port_class_t.HOUSE, 100 .. 103): patched();
        }
    }

    action discard(bit<8> why) {
        discarded.count(why);
        drop_packet();
    }

    apply {
        if (!hdr.framing.isValid()) {
            // Not sACN data: other traffic of the lighting net goes on.
            send_to_port(hdr.udp.isValid() && hdr.udp.dstPort == SACN_PORT ?
                         CONTROL_CORE : DIMMERS);
            exit;
        }
        ports.apply();
        if (patch.apply().miss) {
            exit;
        }
        if (hdr.framing.vector == framing_vector_t.SYNC || hdr.framing.terminated == 1) {
            send_to_port(CONTROL_CORE);
            exit;
        }
        if (hdr.ipv4.dst0 != 239 || hdr.ipv4.dst1 != 255 ||
            hdr.ipv4.dstUniverse != hdr.framing.universe) {
            discard(1);
            exit;
        }
        if (hdr.framing.preview == 1) {
            discard(2);
            exit;
        }
        bit<8> last = last_sequence.read((bit<16>) hdr.framing.universe[9:0]);
        int<8> ahead = (int<8>) (hdr.framing.sequence - last);
        if (ahead <= 0 && ahead > -20) {
            discard(3);
            exit;
        }
        last_sequence.write((bit<16>) hdr.framing.universe[9:0], hdr.framing.sequence);
        if (hdr.framing.priority > meta.maxPriority) {
            hdr.framing.priority = meta.maxPriority;
            // Allowed for UDP over IPv4: the checksum is no longer valid.
            hdr.udp.csum = 0;
        }
        send_to_port(DIMMERS);
    }
}

control SacnDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.root);
        pkt.emit(hdr.framing);
        pkt.emit(hdr.dmp);
    }
}

PNA_NIC(SacnParser(), SacnControl(), SacnDeparser()) main;
