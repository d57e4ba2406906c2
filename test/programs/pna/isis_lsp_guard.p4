// Front-ends the IS-IS daemon of a host router. IS-IS runs over LLC in
// IEEE 802.3 frames, recognised by a length in place of the EtherType,
// possibly behind one or two VLAN tags. The circuit table maps the port and
// VLAN to the daemon's vport for that circuit and the levels it runs; the
// tags are stripped on the way up, since the vport names the circuit.
// Hellos have their first TLVs taken into a stack and the first area
// address read ahead: a known neighbour in an accepted area is counted per
// adjacency, a stranger or a foreign area is refused. For link-state PDUs
// the NIC keeps the newest sequence number per LSP ID (a hashed register):
// a copy of an LSP already delivered is dropped, and a counter of such
// copies raises an alarm (a mirror to the CPU) when one LSP keeps looping.
// Purges, LSPs with no lifetime left, are always mirrored and policed per
// port.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_QINQ = 0x88a8;
const bit<16> MAX_8023_LENGTH = 1500;
const bit<8>  NLPID_ISIS = 0x83;
const bit<8>  TLV_AREA = 1;
#define MAX_TLVS 4
const bit<8>  LOOP_ALARM = 8;

// The host's vports are numbered from here on; lower ports face the network.
const PortIdUint_t FIRST_VPORT = 0x100;
const PortId_t OTHER_QUEUE = (PortId_t) 32w0x100;
const PortId_t UPLINK = (PortId_t) 32w0;
const MirrorSlotId_t ALARM_SLOT = (MirrorSlotId_t) 8w2;
const MirrorSessionId_t ALARM_SESSION = (MirrorSessionId_t) 16w9;

error { BadIsisHeader, BadTlvLength }

enum bit<5> PduType_t {
    L1_LAN_HELLO = 15,
    L2_LAN_HELLO = 16,
    P2P_HELLO    = 17,
    L1_LSP       = 18,
    L2_LSP       = 20,
    L1_CSNP      = 24,
    L2_CSNP      = 25,
    L1_PSNP      = 26,
    L2_PSNP      = 27
}

enum bit<2> Class_t { OTHER = 0, HELLO = 1, LSP = 2, SNP = 3 }
enum bit<8> Event_t { NONE = 0, NO_CIRCUIT = 1, WRONG_LEVEL = 2, STRANGER = 3,
                      FOREIGN_AREA = 4, DUPLICATE = 5, PURGE = 6, PURGE_POLICED = 7,
                      MALFORMED = 8 }

typedef bit<48> SystemId_t;
typedef bit<12> LspSlot_t;
type bit<64> LspId_t;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> typeOrLength;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> typeOrLength;
}

header llc_t {
    bit<8> dsap;
    bit<8> ssap;
    bit<8> ctrl;
}

header isis_t {
    bit<8>    nlpid;
    bit<8>    headerLength;
    bit<8>    version;
    bit<8>    idLength;
    bit<3>    reserved;
    PduType_t pduType;
    bit<8>    version2;
    bit<8>    reserved2;
    bit<8>    maxAreas;
}

// The part that LAN and point-to-point hellos share.
header hello_t {
    bit<6>     reserved;
    bit<2>     circuitType;
    SystemId_t sourceId;
    bit<16>    holdingTime;
    bit<16>    pduLength;
}

header lan_hello_t {
    bit<1>  reserved;
    bit<7>  priority;
    bit<56> lanId;
}

header p2p_hello_t {
    bit<8> localCircuit;
}

header lsp_t {
    bit<16>    pduLength;
    bit<16>    lifetime;
    SystemId_t systemId;
    bit<8>     pseudonode;
    bit<8>     fragment;
    bit<32>    sequence;
    bit<16>    checksum;
    bit<8>     flags;
}

header tlv_t {
    bit<8>       type;
    bit<8>       length;
    varbit<2040> value;
}

struct headers_t {
    ethernet_t      ethernet;
    vlan_t[2]       vlan;
    llc_t           llc;
    isis_t          isis;
    hello_t         hello;
    lan_hello_t     lan;
    p2p_hello_t     p2p;
    lsp_t           lsp;
    tlv_t[MAX_TLVS] tlvs;
}

struct circuit_t {
    PortId_t vport;
    bit<2>   levels;
}

struct pdu_t {
    Class_t class;
    bit<2>  level;
    bit<16> tlv_left;
    bit<8>  tlvs;
    bit<32> area;
}

struct metadata_t {
    circuit_t circuit;
    pdu_t     pdu;
    Event_t   event;
}

parser IsisParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.pdu.tlvs = 0;
        meta.pdu.tlv_left = 0;
        meta.pdu.area = 0;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.typeOrLength) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_QINQ: parse_vlan;
            0 .. MAX_8023_LENGTH: parse_llc;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        transition select(hdr.vlan.last.typeOrLength) {
            ETHERTYPE_VLAN: parse_vlan;
            0 .. MAX_8023_LENGTH: parse_llc;
            default: accept;
        }
    }
    state parse_llc {
        pkt.extract(hdr.llc);
        transition select(hdr.llc.dsap, hdr.llc.ssap, hdr.llc.ctrl) {
            (0xfe, 0xfe, 0x03): parse_isis;
            default: accept;
        }
    }
    state parse_isis {
        pkt.extract(hdr.isis);
        verify(hdr.isis.nlpid == NLPID_ISIS && hdr.isis.version == 1 &&
               (hdr.isis.idLength == 0 || hdr.isis.idLength == 6), error.BadIsisHeader);
        transition select(hdr.isis.pduType) {
            PduType_t.L1_LAN_HELLO: parse_lan_hello;
            PduType_t.L2_LAN_HELLO: parse_lan_hello;
            PduType_t.P2P_HELLO: parse_p2p_hello;
            PduType_t.L1_LSP: parse_lsp;
            PduType_t.L2_LSP: parse_lsp;
            default: accept;
        }
    }
    state parse_lan_hello {
        pkt.extract(hdr.hello);
        pkt.extract(hdr.lan);
        verify(hdr.hello.pduLength >= 27, error.BadIsisHeader);
        meta.pdu.tlv_left = hdr.hello.pduLength - 27;
        transition next_tlv;
    }
    state parse_p2p_hello {
        pkt.extract(hdr.hello);
        pkt.extract(hdr.p2p);
        verify(hdr.hello.pduLength >= 20, error.BadIsisHeader);
        meta.pdu.tlv_left = hdr.hello.pduLength - 20;
        transition next_tlv;
    }
    state parse_lsp {
        pkt.extract(hdr.lsp);
        transition accept;
    }
    state next_tlv {
        transition select(meta.pdu.tlv_left, meta.pdu.tlvs) {
            (0, _): accept;
            (_, MAX_TLVS): accept;
            default: parse_tlv;
        }
    }
    state parse_tlv {
        // Type, length, and for an area address its length and first bytes.
        bit<48> head = pkt.lookahead<bit<48>>();
        bit<16> length = 8w0 ++ head[39:32];
        verify(length + 2 <= meta.pdu.tlv_left, error.BadTlvLength);
        meta.pdu.tlv_left = meta.pdu.tlv_left - (length + 2);
        meta.pdu.tlvs = meta.pdu.tlvs + 1;
        // The first three bytes of the first area address, left-aligned.
        meta.pdu.area = head[47:40] == TLV_AREA && meta.pdu.area == 0 ? head[23:0] ++ 8w0
                                                                        : meta.pdu.area;
        pkt.extract(hdr.tlvs.next, (bit<32>) length << 3);
        transition next_tlv;
    }
}

control IsisControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Hash<LspSlot_t>(PNA_HashAlgorithm_t.CRC32) lsp_hash;
    Register<bit<32>, LspSlot_t>(4096) newest_sequence;
    Register<bit<8>, LspSlot_t>(4096) copies;
    Meter<bit<8>>(256, PNA_MeterType_t.PACKETS) purge_rate;
    Counter<bit<32>, Event_t>(16, PNA_CounterType_t.PACKETS) events;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) adjacency_hellos;

    action circuit(PortId_t vport, bit<2> levels) {
        meta.circuit = { vport, levels };
    }
    action no_circuit() {
        meta.event = Event_t.NO_CIRCUIT;
    }
    table circuits {
        key = {
            istd.input_port        : exact @name("port");
            hdr.vlan[0].isValid()  : exact @name("tagged");
            hdr.vlan[0].vid        : ternary @name("vid");
        }
        actions = { circuit; no_circuit; }
        const default_action = no_circuit();
        size = 1024;
    }

    action classify(Class_t c, bit<2> level) {
        meta.pdu.class = c;
        meta.pdu.level = level;
    }
    table pdu_class {
        key = { hdr.isis.pduType : range @name("pdu_type"); }
        actions = { classify; }
        const default_action = classify(Class_t.OTHER, 3);
        const entries = {
            PduType_t.L1_LAN_HELLO .. PduType_t.L1_LAN_HELLO : classify(Class_t.HELLO, 1);
            PduType_t.L2_LAN_HELLO .. PduType_t.L2_LAN_HELLO : classify(Class_t.HELLO, 2);
            PduType_t.P2P_HELLO .. PduType_t.P2P_HELLO       : classify(Class_t.HELLO, 3);
            PduType_t.L1_LSP .. PduType_t.L1_LSP             : classify(Class_t.LSP, 1);
            PduType_t.L2_LSP .. PduType_t.L2_LSP             : classify(Class_t.LSP, 2);
            PduType_t.L1_CSNP .. PduType_t.L2_PSNP           : classify(Class_t.SNP, 3);
        }
        size = 8;
    }

    action neighbour() {
        adjacency_hellos.count();
    }
    action foreign(Event_t why) {
        adjacency_hellos.count();
        meta.event = why;
    }
    table adjacencies {
        key = {
            meta.circuit.vport   : exact @name("circuit");
            hdr.hello.sourceId   : exact @name("neighbour");
            meta.pdu.area        : lpm   @name("area");
        }
        actions = { neighbour; foreign; }
        default_action = foreign(Event_t.STRANGER);
        pna_direct_counter = adjacency_hellos;
        size = 2048;
    }

    apply {
        meta.event = Event_t.NONE;
        meta.circuit = { OTHER_QUEUE, 0 };
        meta.pdu.class = Class_t.OTHER;
        meta.pdu.level = 0;
        if ((PortIdUint_t) istd.input_port >= FIRST_VPORT) {
            // What the daemon sends goes out on the uplink as it is.
            send_to_port(UPLINK);
            exit;
        }
        if (istd.parser_error != error.NoError) {
            events.count(Event_t.MALFORMED);
            drop_packet();
            exit;
        }
        if (!hdr.isis.isValid()) {
            send_to_port(OTHER_QUEUE);
            exit;
        }

        circuits.apply();
        pdu_class.apply();
        if (meta.event == Event_t.NONE && (meta.pdu.level & meta.circuit.levels) == 0) {
            meta.event = Event_t.WRONG_LEVEL;
        }
        if (meta.event == Event_t.NONE && meta.pdu.class == Class_t.HELLO) {
            adjacencies.apply();
        }
        if (meta.event == Event_t.NONE && meta.pdu.class == Class_t.LSP) {
            LspId_t id = (LspId_t) (hdr.lsp.systemId ++ hdr.lsp.pseudonode ++ hdr.lsp.fragment);
            LspSlot_t slot = lsp_hash.get_hash({ hdr.isis.pduType, id });
            bit<32> newest = newest_sequence.read(slot);
            bit<8> seen = copies.read(slot);
            if (hdr.lsp.sequence == newest && hdr.lsp.lifetime != 0) {
                // A copy of what the daemon already has: drop it, and ring
                // the alarm once when one LSP comes round too often.
                copies.write(slot, seen |+| 1);
                if (seen == LOOP_ALARM) {
                    mirror_packet(ALARM_SLOT, ALARM_SESSION);
                }
                meta.event = Event_t.DUPLICATE;
            } else if (hdr.lsp.sequence > newest) {
                newest_sequence.write(slot, hdr.lsp.sequence);
                copies.write(slot, 0);
            }
            if (hdr.lsp.lifetime == 0) {
                mirror_packet(ALARM_SLOT, ALARM_SESSION);
                events.count(Event_t.PURGE);
                bit<8> port_slot = ((PortIdUint_t) istd.input_port)[7:0];
                if (purge_rate.execute(port_slot) == PNA_MeterColor_t.RED) {
                    meta.event = Event_t.PURGE_POLICED;
                }
            }
        }
        if (meta.event != Event_t.NONE) {
            events.count(meta.event);
            drop_packet();
            exit;
        }

        // The vport names the circuit: the daemon gets the frame untagged.
        if (hdr.vlan[1].isValid()) {
            hdr.ethernet.typeOrLength = hdr.vlan[1].typeOrLength;
        } else if (hdr.vlan[0].isValid()) {
            hdr.ethernet.typeOrLength = hdr.vlan[0].typeOrLength;
        }
        hdr.vlan.pop_front(2);
        send_to_port(meta.circuit.vport);
    }
}

control IsisDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.llc);
        pkt.emit(hdr.isis);
        pkt.emit(hdr.hello);
        pkt.emit(hdr.lan);
        pkt.emit(hdr.p2p);
        pkt.emit(hdr.lsp);
        pkt.emit(hdr.tlvs);
    }
}

PNA_NIC(IsisParser(), IsisControl(), IsisDeparser()) main;
