// A guard in front of Siemens S7 PLCs, on the NIC of the cell's gateway
// host. S7 traffic runs in ISO-on-TCP on port 102: each segment starts
// with a TPKT header (version 3 and a length), then a COTP header. A
// connection request (CR) names the rack and slot the client wants in its
// destination TSAP, carried as a short parameter list; a data TPDU (DT)
// carries an S7 PDU (protocol id 0x32) whose parameter block begins with
// the function code. S7comm-plus (protocol id 0x72) is recognised only by
// its first octet.
//
// Stations are known by address: HMIs, engineering workstations and
// historians. A policy of constant entries says which roles may use which
// PDU types and function codes; programming functions (downloads, PLC
// control and stop) need, besides the engineering role, the PLC's
// maintenance flag, a register cell the control plane sets. Connection
// requests are checked against the TSAPs a role may open. Refused PDUs go
// to the intrusion detection vport instead of the PLC, and each station's
// refusals are tallied in a register. Permitted HMI traffic is remarked
// to the class the cell's switches give to process control.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_TCP = 6;
const bit<16> ISO_TSAP_PORT = 102;

const bit<8> COTP_CR = 0xe0;
const bit<8> COTP_CC = 0xd0;
const bit<8> COTP_DT = 0xf0;
const bit<8> COTP_PARAM_DST_TSAP = 0xc2;

const bit<8> S7_PROTOCOL = 0x32;
const bit<8> S7PLUS_PROTOCOL = 0x72;

const bit<8> ROSCTR_JOB      = 1;
const bit<8> ROSCTR_ACK      = 2;
const bit<8> ROSCTR_ACK_DATA = 3;
const bit<8> ROSCTR_USERDATA = 7;

const bit<6> DSCP_PROCESS_CONTROL = 40;

typedef bit<2> Role_t;
const Role_t ROLE_NONE        = 0;
const Role_t ROLE_HMI         = 1;
const Role_t ROLE_ENGINEERING = 2;
const Role_t ROLE_HISTORIAN   = 3;

typedef bit<4> PlcIdx_t;
typedef bit<6> StationIdx_t;

const PortId_t UPLINK = (PortId_t) 32w0;
const PortId_t IDS_VPORT = (PortId_t) 32w0x1fd;

error { BadTpktLength, ShortCotp }

enum bit<2> Verdict_t {
    PASS    = 0,
    PERMIT  = 1,
    REFUSE  = 2,
    PROGRAM = 3
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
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
    bit<4>  reserved;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

header tpkt_t {
    bit<8>  version;
    bit<8>  reserved;
    bit<16> length;
}

header cotp_t {
    bit<8> length;      // octets after this one, up to the user data
    bit<8> pduType;
}

header cotp_cr_t {
    bit<16> dstRef;
    bit<16> srcRef;
    bit<8>  classOption;
}

// A connection parameter whose value is two octets long (the TSAPs are).
header cotp_param_t {
    bit<8>  code;
    bit<8>  length;
    bit<16> value;
}

header cotp_dt_t {
    bit<1> eot;
    bit<7> tpduNumber;
}

header s7_t {
    bit<8>  protocolId;
    bit<8>  rosctr;
    bit<16> reserved;
    bit<16> pduRef;
    bit<16> paramLength;
    bit<16> dataLength;
}

header s7_error_t {
    bit<8> errorClass;
    bit<8> errorCode;
}

header s7_function_t {
    bit<8> function;
}

header s7plus_t {
    bit<8> protocolId;
    bit<8> version;
}

struct headers_t {
    ethernet_t      ethernet;
    vlan_t          vlan;
    ipv4_t          ipv4;
    tcp_t           tcp;
    tpkt_t          tpkt;
    cotp_t          cotp;
    cotp_cr_t       cr;
    cotp_param_t[3] crParams;
    cotp_dt_t       dt;
    s7_t            s7;
    s7_error_t      s7Error;
    s7_function_t   s7Function;
    s7plus_t        s7plus;
}

struct metadata_t {
    bit<16>      dstTsap;
    bool         toPlc;
    Role_t       role;
    StationIdx_t station;
    PlcIdx_t     plc;
    PortId_t     plcPort;
    Verdict_t    verdict;
    bit<6>       origDscp;
}

parser S7Parser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.origDscp = hdr.ipv4.dscp;
        // Options and later fragments are left for the PLC's own stack.
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        meta.toPlc = hdr.tcp.dstPort == ISO_TSAP_PORT;
        transition select(hdr.tcp.dataOffset, hdr.tcp.srcPort, hdr.tcp.dstPort) {
            (0 .. 4, _, _): accept;
            (_, ISO_TSAP_PORT, _): skip_tcp_options;
            (_, _, ISO_TSAP_PORT): skip_tcp_options;
            default: accept;
        }
    }
    state skip_tcp_options {
        pkt.advance(((bit<32>) hdr.tcp.dataOffset - 5) << 5);
        // A segment that continues a TPDU has no TPKT header of its own.
        transition select(pkt.lookahead<bit<8>>()) {
            3: parse_tpkt;
            default: accept;
        }
    }
    state parse_tpkt {
        pkt.extract(hdr.tpkt);
        verify(hdr.tpkt.length >= 7, error.BadTpktLength);
        pkt.extract(hdr.cotp);
        transition select(hdr.cotp.pduType) {
            COTP_CR: parse_cr;
            COTP_CC: parse_cr;
            COTP_DT: parse_dt;
            default: accept;
        }
    }
    state parse_cr {
        verify(hdr.cotp.length >= 6, error.ShortCotp);
        pkt.extract(hdr.cr);
        transition select(hdr.cotp.length) {
            6: accept;
            default: parse_cr_param;
        }
    }
    state parse_cr_param {
        // Only two-octet parameters are read; the TPDU size (one octet)
        // ends the walk, as does the end of the list.
        transition select(pkt.lookahead<bit<16>>()[7:0]) {
            2: extract_cr_param;
            default: accept;
        }
    }
    state extract_cr_param {
        pkt.extract(hdr.crParams.next);
        transition select(hdr.crParams.last.code) {
            COTP_PARAM_DST_TSAP: found_dst_tsap;
            default: more_cr_params;
        }
    }
    state found_dst_tsap {
        meta.dstTsap = hdr.crParams.last.value;
        transition accept;
    }
    state more_cr_params {
        transition select(hdr.crParams.lastIndex) {
            2: accept;
            default: parse_cr_param;
        }
    }
    state parse_dt {
        pkt.extract(hdr.dt);
        transition select(pkt.lookahead<bit<8>>()) {
            S7_PROTOCOL: parse_s7;
            S7PLUS_PROTOCOL: parse_s7plus;
            default: accept;
        }
    }
    state parse_s7 {
        pkt.extract(hdr.s7);
        transition select(hdr.s7.rosctr, hdr.s7.paramLength) {
            (_, 0): accept;
            (ROSCTR_ACK, _): parse_s7_error;
            (ROSCTR_ACK_DATA, _): parse_s7_error;
            default: parse_s7_function;
        }
    }
    state parse_s7_error {
        pkt.extract(hdr.s7Error);
        transition parse_s7_function;
    }
    state parse_s7_function {
        pkt.extract(hdr.s7Function);
        transition accept;
    }
    state parse_s7plus {
        pkt.extract(hdr.s7plus);
        transition accept;
    }
}

control S7Control(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) station_traffic;
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) policy_hits;
    Register<bit<1>, PlcIdx_t>(16) maintenance_mode;
    Register<bit<32>, StationIdx_t>(64) refusals;

    // --- Which PLC, and where it lives -----------------------------------
    action plc(PlcIdx_t index, PortId_t port) {
        meta.plc = index;
        meta.plcPort = port;
    }
    action not_a_plc() {
        meta.plcPort = UPLINK;
    }
    table plcs {
        key = { hdr.ipv4.dstAddr : exact @name("plc_ip"); }
        actions = { plc; not_a_plc; }
        const default_action = not_a_plc();
        size = 16;
    }

    // --- Who is talking ----------------------------------------------------
    action station(Role_t role, StationIdx_t index) {
        meta.role = role;
        meta.station = index;
    }
    action unknown_station() {
        meta.role = ROLE_NONE;
        meta.station = 63;
    }
    table stations {
        key = {
            hdr.ipv4.srcAddr : lpm @name("client_ip");
            hdr.vlan.vid     : ternary @name("vid");
        }
        actions = { station; unknown_station; }
        const default_action = unknown_station();
        pna_direct_counter = station_traffic;
        size = 128;
    }

    // --- What each role may open and ask ----------------------------------
    action tsap_allowed() {}
    action tsap_refused() {
        meta.verdict = Verdict_t.REFUSE;
    }
    table tsap_policy {
        key = {
            meta.role    : exact @name("role");
            meta.dstTsap : ternary @name("dst_tsap");
        }
        actions = { tsap_allowed; tsap_refused; }
        const default_action = tsap_refused();
        // The high octet is the connection type (1 PG, 2 OP, 3 basic),
        // the low one rack and slot.
        const entries = {
            (ROLE_ENGINEERING, 16w0x0100 &&& 16w0xff00) : tsap_allowed();
            (ROLE_ENGINEERING, 16w0x0200 &&& 16w0xff00) : tsap_allowed();
            (ROLE_ENGINEERING, 16w0x0300 &&& 16w0xff00) : tsap_allowed();
            (ROLE_HMI, 16w0x0200 &&& 16w0xff00)         : tsap_allowed();
            (ROLE_HMI, 16w0x0300 &&& 16w0xff00)         : tsap_allowed();
            (ROLE_HISTORIAN, 16w0x0300 &&& 16w0xff00)   : tsap_allowed();
        }
        size = 16;
    }

    action permit() {
        policy_hits.count();
        meta.verdict = Verdict_t.PERMIT;
    }
    action permit_programming() {
        policy_hits.count();
        meta.verdict = Verdict_t.PROGRAM;
    }
    action refuse() {
        policy_hits.count();
        meta.verdict = Verdict_t.REFUSE;
    }
    table function_policy {
        key = {
            meta.role              : exact @name("role");
            hdr.s7.rosctr          : exact @name("rosctr");
            hdr.s7Function.function : range @name("function");
        }
        actions = { permit; permit_programming; refuse; }
        const default_action = refuse();
        pna_direct_counter = policy_hits;
        const entries = {
            // Setup communication: every known role.
            (ROLE_HMI, ROSCTR_JOB, 0xf0 .. 0xf0)         : permit();
            (ROLE_ENGINEERING, ROSCTR_JOB, 0xf0 .. 0xf0) : permit();
            (ROLE_HISTORIAN, ROSCTR_JOB, 0xf0 .. 0xf0)   : permit();
            // Read variable.
            (ROLE_HMI, ROSCTR_JOB, 0x04 .. 0x04)         : permit();
            (ROLE_ENGINEERING, ROSCTR_JOB, 0x04 .. 0x04) : permit();
            (ROLE_HISTORIAN, ROSCTR_JOB, 0x04 .. 0x04)   : permit();
            // Write variable: operators and engineers.
            (ROLE_HMI, ROSCTR_JOB, 0x05 .. 0x05)         : permit();
            (ROLE_ENGINEERING, ROSCTR_JOB, 0x05 .. 0x05) : permit();
            // Block download and upload, PLC control and stop.
            (ROLE_ENGINEERING, ROSCTR_JOB, 0x1a .. 0x1f) : permit_programming();
            (ROLE_ENGINEERING, ROSCTR_JOB, 0x28 .. 0x29) : permit_programming();
            // User data (diagnostics, clock, SZL reads).
            (ROLE_HMI, ROSCTR_USERDATA, 0x00 .. 0xff)         : permit();
            (ROLE_ENGINEERING, ROSCTR_USERDATA, 0x00 .. 0xff) : permit();
            (ROLE_HISTORIAN, ROSCTR_USERDATA, 0x00 .. 0xff)   : permit();
        }
        size = 32;
    }

    action remark_process_control() {
        hdr.ipv4.dscp = DSCP_PROCESS_CONTROL;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            send_to_port(istd.input_port == UPLINK ? (PortId_t) 32w0x100 : UPLINK);
            return;
        }
        plcs.apply();
        if (!meta.toPlc || !hdr.tpkt.isValid()) {
            // Answers from the PLCs, other traffic and continuation segments.
            send_to_port(meta.toPlc ? meta.plcPort : UPLINK);
            return;
        }
        stations.apply();
        meta.verdict = Verdict_t.PASS;

        if (hdr.cr.isValid()) {
            tsap_policy.apply();
        } else if (hdr.s7plus.isValid()) {
            // S7comm-plus is only for the engineering tools.
            if (meta.role != ROLE_ENGINEERING) {
                meta.verdict = Verdict_t.REFUSE;
            }
        } else if (hdr.s7Function.isValid()) {
            function_policy.apply();
            if (meta.verdict == Verdict_t.PROGRAM
                    && maintenance_mode.read(meta.plc) == 0) {
                meta.verdict = Verdict_t.REFUSE;
            }
        } else if (meta.role == ROLE_NONE) {
            meta.verdict = Verdict_t.REFUSE;
        }

        if (meta.verdict == Verdict_t.REFUSE) {
            refusals.write(meta.station, refusals.read(meta.station) + 1);
            send_to_port(IDS_VPORT);
            return;
        }
        if (meta.role == ROLE_HMI) {
            remark_process_control();
        }
        send_to_port(meta.plcPort);
    }
}

control S7Deparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4_sum;
    apply {
        // Only the DSCP may have changed: swap the first word of the
        // header in the sum.
        ipv4_sum.set_state(~hdr.ipv4.hdrChecksum);
        ipv4_sum.subtract({ hdr.ipv4.version, hdr.ipv4.ihl, meta.origDscp, hdr.ipv4.ecn });
        ipv4_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn });
        hdr.ipv4.hdrChecksum = ipv4_sum.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(S7Parser(), S7Control(), S7Deparser()) main;
