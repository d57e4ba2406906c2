// A guard for IEC 60870-5-104 telecontrol traffic on the NIC of a remote
// terminal unit (the outstation listens on TCP port 2404). The parser skips
// the TCP options, peeks at the first control octet of the APCI and
// extracts the control field into one member of a header union: numbered
// information transfer (I), supervisory (S) or unnumbered control (U).
// From the network, only known controlling stations may talk to the RTU,
// each with a role; an I-format ASDU is checked against fixed protocol
// rules (range of type ids, cause of transmission) and then against the
// operator's command policy, which meters commands per rule. The send
// sequence number N(S) of each connection is tracked in a register; a gap
// or a replay goes to the CPU's intrusion sensor instead of the RTU, as do
// unknown stations. Refused commands go to the discard vport.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP      = 6;
const bit<16> IEC104_PORT    = 2404;
const bit<8>  APCI_START     = 0x68;
const bit<8>  APCI_CTRL_LEN  = 4;
const bit<8>  TCP_SYN = 0x02;
const bit<8>  TCP_RST = 0x04;
const PortId_t UPLINK        = (PortId_t) 32w1;
const PortId_t RTU_VPORT     = (PortId_t) 32w0x100;
const PortId_t IDS_PORT      = (PortId_t) 32w0xfffffffd;
const PortId_t DISCARD_VPORT = (PortId_t) 32w0x1ff;

#define CONN_SLOTS 1024
typedef bit<10> ConnSlot_t;

error { TcpOffsetTooSmall, ApduTooShort }

// Roles of controlling stations, from the peer table.
const bit<2> ROLE_NONE     = 0;
const bit<2> ROLE_MONITOR  = 1;   // may interrogate and read
const bit<2> ROLE_OPERATOR = 2;   // may also command
const bit<2> ROLE_ENGINEER = 3;   // may also reset and load parameters

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }

header ipv4_t {
    bit<4>  version; bit<4> ihl; bit<8> diffserv; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8>  ttl; bit<8> protocol; bit<16> hdrChecksum;
    bit<32> srcAddr; bit<32> dstAddr;
}

header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seqNo; bit<32> ackNo;
    bit<4>  dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> checksum; bit<16> urgentPtr;
}

header tcp_options_t { varbit<320> data; }

header apci_head_t { bit<8> start; bit<8> length; }

// The control field's 32 bits, in wire order; sequence numbers are 15 bits
// stored low part first, the low part shifted past the format bit(s).
header apci_i_t { bit<7> nsLow; bit<1> zero; bit<8> nsHigh; bit<7> nrLow; bit<1> pad; bit<8> nrHigh; }
header apci_s_t { bit<8> ctrl1; bit<8> ctrl2; bit<7> nrLow; bit<1> pad; bit<8> nrHigh; }
header apci_u_t { bit<2> testfr; bit<2> stopdt; bit<2> startdt; bit<2> ones; bit<24> pad; }

header_union apci_ctrl_t {
    apci_i_t i;
    apci_s_t s;
    apci_u_t u;
}

header asdu_t {
    bit<8>  typeId;
    bit<1>  sq;
    bit<7>  numObjects;
    bit<1>  test;
    bit<1>  negative;
    bit<6>  cause;
    bit<8>  originator;
    bit<16> commonAddrLe;   // little-endian on the wire
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    tcp_t         tcp;
    tcp_options_t tcpOptions;
    apci_head_t   apci;
    apci_ctrl_t   ctrl;
    asdu_t        asdu;
}

struct metadata_t {
    bit<2>     role;
    bit<8>     peer;
    ConnSlot_t slot;
    bit<15>    ns;
    bool       gap;       // N(S) is not the one the connection should send
    PNA_MeterColor_t colour;
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        verify(hdr.tcp.dataOffset >= 5, error.TcpOffsetTooSmall);
        transition select(hdr.tcp.dataOffset) {
            5: after_options;
            default: parse_tcp_options;
        }
    }
    state parse_tcp_options {
        pkt.extract(hdr.tcpOptions, ((bit<32>) hdr.tcp.dataOffset - 5) << 5);
        transition after_options;
    }
    state after_options {
        transition select(hdr.tcp.srcPort, hdr.tcp.dstPort, hdr.tcp.flags) {
            (_, _, TCP_SYN &&& TCP_SYN): accept;    // no payload to look at
            (IEC104_PORT, _, _): parse_apci;
            (_, IEC104_PORT, _): parse_apci;
            default: accept;
        }
    }
    state parse_apci {
        // An ACK without data has no APCI: peek before extracting.
        transition select(pkt.lookahead<bit<8>>()) {
            APCI_START: extract_apci;
            default: accept;
        }
    }
    state extract_apci {
        pkt.extract(hdr.apci);
        verify(hdr.apci.length >= APCI_CTRL_LEN, error.ApduTooShort);
        transition select(pkt.lookahead<bit<8>>()) {
            8w0x00 &&& 8w0x01: parse_i;
            8w0x01 &&& 8w0x03: parse_s;
            default: parse_u;
        }
    }
    state parse_i {
        pkt.extract(hdr.ctrl.i);
        verify(hdr.apci.length >= APCI_CTRL_LEN + 6, error.ApduTooShort);
        pkt.extract(hdr.asdu);
        transition accept;
    }
    state parse_s { pkt.extract(hdr.ctrl.s); transition accept; }
    state parse_u { pkt.extract(hdr.ctrl.u); transition accept; }
}

control GuardControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) peer_hits;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) policy_hits;
    DirectMeter(PNA_MeterType_t.PACKETS) command_rate;
    Register<bit<16>, ConnSlot_t>(CONN_SLOTS) expected_ns;   // bit 15: known
    Hash<ConnSlot_t>(PNA_HashAlgorithm_t.CRC32) conn_hash;

    action to_ids()  { send_to_port(IDS_PORT); }
    action discard() { send_to_port(DISCARD_VPORT); }
    action to_rtu()  { send_to_port(RTU_VPORT); }

    // --- Controlling stations ------------------------------------------
    action station(bit<2> role, bit<8> peer) {
        meta.role = role;
        meta.peer = peer;
    }
    table stations {
        key = {
            hdr.ipv4.srcAddr: ternary @name("station");
            hdr.ipv4.dstAddr: exact   @name("rtu");
        }
        actions = { station; to_ids; }
        const default_action = to_ids();
        pna_direct_counter = peer_hits;
        size = 64;
    }

    // --- Fixed protocol rules for the control direction ----------------
    // Types 1-44 (process information) and 70 (end of initialisation)
    // belong to the monitor direction; a controlling station never sends
    // them. Types above 127 are private and not used on this plant. A
    // command must have an activation or deactivation cause (6 or 8).
    table asdu_sanity {
        key = {
            hdr.asdu.typeId: range   @name("type_id");
            hdr.asdu.cause:  ternary @name("cause");
        }
        actions = { to_ids; NoAction; }
        const default_action = NoAction();
        const entries = {
            (1 .. 44, _)     : to_ids();
            (70 .. 70, _)    : to_ids();
            (128 .. 255, _)  : to_ids();
            (45 .. 69, 6)    : NoAction();
            (45 .. 69, 8)    : NoAction();
            (45 .. 69, _)    : to_ids();
        }
    }

    // --- The operator's command policy ---------------------------------
    action permit() {
        meta.colour = command_rate.execute();
    }
    table command_policy {
        key = {
            meta.role:             exact   @name("role");
            meta.peer:             ternary @name("station_id");
            hdr.asdu.typeId:       range   @name("type_id");
            hdr.asdu.commonAddrLe: ternary @name("common_addr_le");
        }
        actions = { permit; discard; to_ids; }
        const default_action = discard();
        pna_direct_counter = policy_hits;
        pna_direct_meter = command_rate;
        size = 256;
    }

    // U-format functions a station's role allows: STARTDT and STOPDT
    // change the data transfer state, TESTFR is a keep-alive.
    table u_policy {
        key = {
            meta.role:           exact   @name("role");
            hdr.ctrl.u.startdt:  ternary @name("startdt");
            hdr.ctrl.u.stopdt:   ternary @name("stopdt");
            hdr.ctrl.u.testfr:   ternary @name("testfr");
        }
        actions = { to_rtu; discard; to_ids; }
        const default_action = to_ids();
        const entries = {
            (ROLE_MONITOR,  0, 0, 1) : to_rtu();
            (ROLE_MONITOR,  1, 0, 0) : to_rtu();
            (ROLE_MONITOR,  0, 1, 0) : discard();
            (ROLE_OPERATOR, _, _, _) : to_rtu();
            (ROLE_ENGINEER, _, _, _) : to_rtu();
        }
    }

    // Checks N(S) of an I-frame against what the connection should send
    // next, and moves the expectation on.
    action track_sequence() {
        bit<16> cell = expected_ns.read(meta.slot);
        meta.ns = hdr.ctrl.i.nsHigh ++ hdr.ctrl.i.nsLow;
        expected_ns.write(meta.slot, 1w1 ++ (meta.ns + 1));
        meta.gap = cell[15:15] == 1 && cell[14:0] != meta.ns;
    }

    apply {
        meta.role = ROLE_NONE;
        meta.peer = 0;
        meta.ns = 0;
        meta.gap = false;
        meta.colour = PNA_MeterColor_t.GREEN;
        bool from_rtu = istd.input_port == RTU_VPORT;
        if (istd.parser_error != error.NoError) {
            to_ids();
            exit;
        }
        if (!hdr.tcp.isValid()) {
            send_to_port(from_rtu ? UPLINK : RTU_VPORT);
            exit;
        }
        // Both directions of a connection share a slot.
        bit<32> lo = hdr.ipv4.srcAddr < hdr.ipv4.dstAddr ? hdr.ipv4.srcAddr : hdr.ipv4.dstAddr;
        bit<32> hi = hdr.ipv4.srcAddr < hdr.ipv4.dstAddr ? hdr.ipv4.dstAddr : hdr.ipv4.srcAddr;
        meta.slot = conn_hash.get_hash(
            { lo, hi, hdr.tcp.srcPort ^ hdr.tcp.dstPort });
        if (from_rtu) {
            // Monitor direction: the outstation's own sequence is not ours
            // to check; pass it on.
            send_to_port(UPLINK);
            exit;
        }
        if (hdr.tcp.dstPort != IEC104_PORT) {
            to_rtu();
            exit;
        }
        if ((hdr.tcp.flags & (TCP_SYN | TCP_RST)) != 0) {
            // A new or a torn-down connection: numbering starts afresh.
            expected_ns.write(meta.slot, 0);
        }
        stations.apply();
        if (meta.role == ROLE_NONE) {
            exit;   // unknown station: the sensor has it
        }
        if (hdr.ctrl.u.isValid()) {
            u_policy.apply();
            exit;
        }
        if (!hdr.ctrl.i.isValid()) {
            to_rtu();   // S-frames and segments without an APCI
            exit;
        }
        track_sequence();
        if (meta.gap) {
            to_ids();
            exit;
        }
        switch (asdu_sanity.apply().action_run) {
            to_ids: { exit; }
            default: { }
        }
        switch (command_policy.apply().action_run) {
            permit: {
                if (meta.colour == PNA_MeterColor_t.RED) {
                    discard();
                } else {
                    to_rtu();
                }
            }
            default: { }
        }
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcpOptions);
        pkt.emit(hdr.apci);
        pkt.emit(hdr.ctrl);
        pkt.emit(hdr.asdu);
    }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
