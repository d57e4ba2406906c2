// An IEC 60870-5-104 guard on the NIC of a substation gateway. Each TCP
// segment to or from port 2404 is parsed through its first APDU: the start
// byte and length, the control field (information, supervisory or
// unnumbered format, told apart by its low bits and parsed into a header
// union), and for an information frame the ASDU header. Commands (the
// control-direction type ids) are let through only from the controlling
// stations the operator lists in a value set; a policy table over the
// type id and the cause of transmission decides the rest. The send
// sequence number of each connection is followed in a register, so that
// an information frame that does not continue its connection's numbering,
// which is what an injected frame looks like, goes to the analyser port
// instead of the outstation.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> IEC104_PORT = 2404;
const bit<8>  APCI_START = 0x68;

const PortId_t OUTSTATION_PORT = (PortId_t) 2;
const PortId_t SCADA_PORT      = (PortId_t) 1;
const PortId_t ANALYSER_PORT   = (PortId_t) 3;

const bit<32> FLOW_SLOTS = 1024;

// Unnumbered-format functions.
enum bit<8> u_func_t {
    STARTDT_ACT = 0x07,
    STARTDT_CON = 0x0b,
    STOPDT_ACT  = 0x13,
    STOPDT_CON  = 0x23,
    TESTFR_ACT  = 0x43,
    TESTFR_CON  = 0x83
}

enum bit<2> verdict_t {
    PASS   = 0,
    DENY   = 1,
    ALERT  = 2
}

error {
    BadApci,
    ShortApdu
}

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

header tcp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

header tcp_options_t {
    varbit<320> options;
}

header apci_t {
    bit<8> start;
    bit<8> length;
}

// The sequence numbers are 15 bits, least significant octet first, shifted
// left by the format bit.
header i_ctrl_t {
    bit<7> nsLow;
    bit<1> format;
    bit<8> nsHigh;
    bit<7> nrLow;
    bit<1> zero;
    bit<8> nrHigh;
}

header s_ctrl_t {
    bit<8> format;
    bit<8> zero;
    bit<7> nrLow;
    bit<1> zero2;
    bit<8> nrHigh;
}

header u_ctrl_t {
    u_func_t func;
    bit<24>  zero;
}

header_union ctrl_u {
    i_ctrl_t i;
    s_ctrl_t s;
    u_ctrl_t u;
}

header asdu_t {
    bit<8>  typeId;
    bit<1>  sq;
    bit<7>  numObjects;
    bit<1>  test;
    bit<1>  negative;
    bit<6>  cot;
    bit<8>  originator;
    bit<16> commonAddr;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    tcp_t         tcp;
    tcp_options_t tcpOptions;
    apci_t        apci;
    ctrl_u        ctrl;
    asdu_t        asdu;
}

struct metadata_t {
    bool      from_master;
    verdict_t verdict;
    bit<15>   ns;
    bit<10>   slot;
}

parser Iec104Parser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    value_set<bit<32>>(8) masters;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.ihl == 5, error.BadApci);
        transition select(hdr.ipv4.protocol, hdr.ipv4.fragOffset) {
            (PROTO_TCP, 0): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        pkt.extract(hdr.tcpOptions, (bit<32>) (hdr.tcp.dataOffset - 5) * 32);
        transition select(hdr.tcp.srcPort, hdr.tcp.dstPort) {
            (_, IEC104_PORT): check_master;
            (IEC104_PORT, _): parse_apci;
            default: accept;
        }
    }
    state check_master {
        transition select(hdr.ipv4.srcAddr) {
            masters: from_master;
            default: parse_apci;
        }
    }
    state from_master {
        meta.from_master = true;
        transition parse_apci;
    }
    state parse_apci {
        // A segment without payload (a bare ACK) has nothing to check.
        transition select(hdr.ipv4.totalLen - 20 - (bit<16>) hdr.tcp.dataOffset * 4) {
            0: accept;
            default: parse_apci_header;
        }
    }
    state parse_apci_header {
        pkt.extract(hdr.apci);
        verify(hdr.apci.start == APCI_START, error.BadApci);
        verify(hdr.apci.length >= 4, error.ShortApdu);
        transition select(pkt.lookahead<bit<8>>()[1:0]) {
            0b00 &&& 0b01: parse_i;
            0b01: parse_s;
            0b11: parse_u;
        }
    }
    state parse_i {
        pkt.extract(hdr.ctrl.i);
        verify(hdr.apci.length >= 10, error.ShortApdu);
        pkt.extract(hdr.asdu);
        transition accept;
    }
    state parse_s {
        pkt.extract(hdr.ctrl.s);
        transition accept;
    }
    state parse_u {
        pkt.extract(hdr.ctrl.u);
        transition accept;
    }
}

control Iec104Control(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS_AND_BYTES) verdicts;
    Register<bit<16>, bit<10>>(FLOW_SLOTS) next_ns;
    Hash<bit<10>>(PNA_HashAlgorithm_t.CRC32) flow_hash;

    action pass() {
        meta.verdict = verdict_t.PASS;
    }
    action deny() {
        meta.verdict = verdict_t.DENY;
    }
    action alert() {
        meta.verdict = verdict_t.ALERT;
    }

    // Type ids 45-69 are commands, 100-107 system commands (interrogation,
    // clock synchronisation, reset); 110-113 set parameters. Monitoring
    // types (1-44) flow from the outstation and are always fine.
    table asdu_policy {
        key = {
            hdr.asdu.typeId  : range;
            meta.from_master : exact;
            hdr.asdu.cot     : ternary;
        }
        actions = { pass; deny; alert; }
        const entries = {
            (45 .. 69, true, _)      : pass();
            (45 .. 69, false, _)     : deny();
            (105 .. 105, true, _)    : alert();   // reset process
            (100 .. 107, true, _)    : pass();
            (100 .. 107, false, _)   : deny();
            (110 .. 113, true, 6)    : pass();    // activation only
            (110 .. 113, true, _)    : deny();
            (110 .. 113, false, _)   : deny();
            (1 .. 44, false, _)      : pass();
        }
        const default_action = alert();
    }

    apply {
        if (!hdr.apci.isValid()) {
            if (istd.parser_error != error.NoError) {
                send_to_port(ANALYSER_PORT);
            } else {
                send_to_port(istd.input_port == SCADA_PORT ? OUTSTATION_PORT : SCADA_PORT);
            }
            return;
        }
        meta.verdict = verdict_t.PASS;
        if (istd.parser_error != error.NoError) {
            meta.verdict = verdict_t.ALERT;
        } else if (hdr.ctrl.i.isValid()) {
            asdu_policy.apply();
            // The connection's slot: the same for both directions would mix
            // the two numberings, so the direction is hashed too.
            meta.slot = flow_hash.get_hash({hdr.ipv4.srcAddr, hdr.ipv4.dstAddr,
                                            hdr.tcp.srcPort, hdr.tcp.dstPort});
            meta.ns = hdr.ctrl.i.nsHigh ++ hdr.ctrl.i.nsLow;
            bit<16> expected = next_ns.read(meta.slot);
            // Zero: nothing seen yet on this slot (stored values are N(S)+1
            // with bit 15 set).
            if (expected != 0 && expected[14:0] != meta.ns) {
                meta.verdict = verdict_t.ALERT;
            }
            next_ns.write(meta.slot, 1w1 ++ (meta.ns + 1));
        } else if (hdr.ctrl.u.isValid()) {
            switch (hdr.ctrl.u.func) {
                u_func_t.STARTDT_ACT:
                u_func_t.STOPDT_ACT: {
                    if (!meta.from_master) {
                        meta.verdict = verdict_t.DENY;
                    }
                }
                u_func_t.STARTDT_CON:
                u_func_t.STOPDT_CON:
                u_func_t.TESTFR_ACT:
                u_func_t.TESTFR_CON: {}
                default: {
                    meta.verdict = verdict_t.DENY;
                }
            }
        }
        verdicts.count((bit<2>) meta.verdict);
        if (meta.verdict == verdict_t.PASS) {
            send_to_port(istd.input_port == SCADA_PORT ? OUTSTATION_PORT : SCADA_PORT);
        } else {
            send_to_port(ANALYSER_PORT);
        }
    }
}

control Iec104Deparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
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

PNA_NIC(Iec104Parser(), Iec104Control(), Iec104Deparser()) main;
