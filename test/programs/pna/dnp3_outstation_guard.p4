// A guard in front of a DNP3 outstation (a substation RTU), on the NIC of
// its host. DNP3 runs over TCP port 20000; after the TCP header (whose
// options the parser skips) each segment starts with a link frame (start
// octets 0x05 0x64, little-endian link addresses, a CRC), and the first
// data block holds the transport octet, the application header and the
// first object header. IPv4 options are kept as a variable-length field;
// the header checksum is verified in the parser for option-less headers,
// and updated incrementally in the deparser when the guard remarks DSCP.
//
// Masters are known by their IP address and link address pair; each
// association has a direct meter and counter, a role (operator,
// engineering, historian) and an index for per-master state. A policy of
// constant range entries says which application functions, and for the
// control functions which object groups, each role may use. An Operate
// must follow the Select of the same master with the next application
// sequence number (select-before-operate), checked with a register.
// Control commands are metered per master as well. Refused requests go to
// the intrusion detection vport instead of the outstation.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> DNP3_PORT = 20000;
const bit<16> DNP3_START = 0x0564;

// Link functions from a primary station that carry user data.
const bit<4> LINK_CONFIRMED_DATA   = 3;
const bit<4> LINK_UNCONFIRMED_DATA = 4;

// Application functions.
const bit<8> FC_SELECT  = 3;
const bit<8> FC_OPERATE = 4;
const bit<8> FC_RESPONSE = 129;

typedef bit<2> Role_t;
const Role_t ROLE_NONE        = 0;
const Role_t ROLE_OPERATOR    = 1;
const Role_t ROLE_ENGINEERING = 2;
const Role_t ROLE_HISTORIAN   = 3;

typedef bit<6> MasterIdx_t;

const PortId_t UPLINK = (PortId_t) 32w0;
const PortId_t OUTSTATION_VPORT = (PortId_t) 32w0x100;
const PortId_t IDS_VPORT = (PortId_t) 32w0x1fd;

error { BadIpv4Checksum, ShortLinkFrame, NotFirstFragment }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }

header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<6>  dscp;   bit<2>  ecn;
    bit<16> totalLen; bit<16> identification;
    bit<3>  flags;    bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}

header ipv4_options_t { varbit<320> options; }

header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seqNo; bit<32> ackNo;
    bit<4>  dataOffset; bit<4> reserved; bit<8> flags;
    bit<16> window; bit<16> checksum; bit<16> urgentPtr;
}

header dnp3_link_t {
    bit<16> start;
    bit<8>  length;
    bit<1>  dir; bit<1> prm; bit<1> fcb; bit<1> fcv; bit<4> function;
    bit<16> dstLE;          // both addresses are sent low octet first
    bit<16> srcLE;
    bit<16> crc;
}

header dnp3_transport_t { bit<1> fin; bit<1> fir; bit<6> seq; }

header dnp3_app_t {
    bit<1> fir; bit<1> fin; bit<1> con; bit<1> uns; bit<4> seq;
    bit<8> function;
}

header dnp3_iin_t { bit<16> iin; }
header dnp3_object_t { bit<8> group; bit<8> variation; bit<8> qualifier; }

struct headers_t {
    ethernet_t       ethernet;
    ipv4_t           ipv4;
    ipv4_options_t   ipv4Options;
    tcp_t            tcp;
    dnp3_link_t      link;
    dnp3_transport_t transport;
    dnp3_app_t       app;
    dnp3_iin_t       iin;
    dnp3_object_t    object;
}

struct metadata_t {
    bit<16>     linkSrc;
    bit<16>     linkDst;
    Role_t      role;
    MasterIdx_t master;
    PNA_MeterColor_t assocColour;
    bit<6>      origDscp;
    bit<2>      origEcn;
    bool        refused;
}

// Link addresses travel low octet first.
bit<16> from_le16(in bit<16> v) {
    return v[7:0] ++ v[15:8];
}

parser Dnp3Parser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ipv4_sum;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.origDscp = hdr.ipv4.dscp;
        meta.origEcn = hdr.ipv4.ecn;
        transition select(hdr.ipv4.ihl) {
            5: check_ipv4;
            6 .. 15: parse_ipv4_options;
            default: accept;
        }
    }
    state check_ipv4 {
        ipv4_sum.clear();
        ipv4_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                       hdr.ipv4.totalLen, hdr.ipv4.identification,
                       hdr.ipv4.flags, hdr.ipv4.fragOffset,
                       hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                       hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        verify(ipv4_sum.get() == 0, error.BadIpv4Checksum);
        transition ipv4_payload;
    }
    state parse_ipv4_options {
        pkt.extract(hdr.ipv4Options, ((bit<32>) hdr.ipv4.ihl - 5) << 5);
        transition ipv4_payload;
    }
    state ipv4_payload {
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition select(hdr.tcp.dataOffset, hdr.tcp.srcPort, hdr.tcp.dstPort) {
            (0 .. 4, _, _): accept;
            (_, DNP3_PORT, _): skip_tcp_options;
            (_, _, DNP3_PORT): skip_tcp_options;
            default: accept;
        }
    }
    state skip_tcp_options {
        pkt.advance(((bit<32>) hdr.tcp.dataOffset - 5) << 5);
        // A segment that continues a frame has no start octets.
        transition select(pkt.lookahead<bit<16>>()) {
            DNP3_START: parse_link;
            default: accept;
        }
    }
    state parse_link {
        pkt.extract(hdr.link);
        // The length counts control, addresses and user data (not CRCs).
        verify(hdr.link.length >= 5, error.ShortLinkFrame);
        meta.linkSrc = from_le16(hdr.link.srcLE);
        meta.linkDst = from_le16(hdr.link.dstLE);
        transition select(hdr.link.prm, hdr.link.function, hdr.link.length) {
            (1, LINK_CONFIRMED_DATA, 8 .. 255):   parse_transport;
            (1, LINK_UNCONFIRMED_DATA, 8 .. 255): parse_transport;
            (0, _, 10 .. 255): parse_response_transport;
            default: accept;
        }
    }
    state parse_transport {
        pkt.extract(hdr.transport);
        // Only the first fragment carries the application header.
        verify(hdr.transport.fir == 1, error.NotFirstFragment);
        pkt.extract(hdr.app);
        transition select(hdr.link.length) {
            11 .. 255: parse_object;
            default: accept;
        }
    }
    state parse_response_transport {
        pkt.extract(hdr.transport);
        transition select(hdr.transport.fir) {
            1: parse_response_app;
            default: accept;
        }
    }
    state parse_response_app {
        pkt.extract(hdr.app);
        pkt.extract(hdr.iin);
        transition accept;
    }
    state parse_object {
        pkt.extract(hdr.object);
        transition accept;
    }
}

control Dnp3Control(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.PACKETS) association_rate;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) association_traffic;
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) policy_hits;
    Meter<MasterIdx_t>(64, PNA_MeterType_t.PACKETS) control_rate;
    Register<bit<4>, MasterIdx_t>(64) select_seq;
    Register<bit<1>, MasterIdx_t>(64) select_pending;
    Register<bit<32>, MasterIdx_t>(64) refused_requests;

    action master(Role_t role, MasterIdx_t index) {
        association_traffic.count();
        meta.assocColour = association_rate.execute();
        meta.role = role;
        meta.master = index;
    }
    action unknown_master() {
        association_traffic.count();
        meta.role = ROLE_NONE;
    }
    table associations {
        key = {
            hdr.ipv4.srcAddr : exact @name("master_ip");
            meta.linkSrc     : exact @name("master_link");
            meta.linkDst     : exact @name("outstation_link");
        }
        actions = { master; unknown_master; }
        const default_action = unknown_master();
        pna_direct_meter = association_rate;
        pna_direct_counter = association_traffic;
        size = 64;
    }

    action permit() { policy_hits.count(); }
    action permit_control() {
        policy_hits.count();
        hdr.ipv4.dscp = 46;         // control commands ride the EF queue
    }
    action refuse() {
        policy_hits.count();
        meta.refused = true;
    }
    table function_policy {
        key = {
            meta.role           : exact @name("role");
            hdr.app.function    : range @name("function");
            hdr.object.group    : ternary @name("group");
        }
        actions = { permit; permit_control; refuse; }
        const default_action = refuse();
        pna_direct_counter = policy_hits;
        const entries = {
            // Confirm and Read: anyone known.
            (ROLE_OPERATOR, 0 .. 1, _)       : permit();
            (ROLE_ENGINEERING, 0 .. 1, _)    : permit();
            (ROLE_HISTORIAN, 0 .. 1, _)      : permit();
            // Select, Operate, Direct Operate (with and without ack) of
            // binary (group 12) and analog (group 41) outputs.
            (ROLE_OPERATOR, 3 .. 6, 12)      : permit_control();
            (ROLE_OPERATOR, 3 .. 6, 41)      : permit_control();
            (ROLE_ENGINEERING, 3 .. 6, 12)   : permit_control();
            (ROLE_ENGINEERING, 3 .. 6, 41)   : permit_control();
            // Write, freezes, restarts, applications, unsolicited
            // control, delay measurement, time and files.
            (ROLE_ENGINEERING, 2 .. 2, _)    : permit();
            (ROLE_ENGINEERING, 7 .. 18, _)   : permit();
            (ROLE_ENGINEERING, 20 .. 24, _)  : permit();
            (ROLE_ENGINEERING, 25 .. 31, 70) : permit();
            // Secure authentication, for every role.
            (ROLE_OPERATOR, 32 .. 33, _)     : permit();
            (ROLE_ENGINEERING, 32 .. 33, _)  : permit();
            (ROLE_HISTORIAN, 32 .. 33, _)    : permit();
        }
        size = 64;
    }

    // Select-before-operate: remembers a Select, and checks that an
    // Operate follows it with the next sequence number.
    action track_select() {
        select_seq.write(meta.master, hdr.app.seq);
        select_pending.write(meta.master, 1);
    }
    action check_operate(out bool ok) {
        bit<4> expected = select_seq.read(meta.master) + 1;
        bit<1> pending = select_pending.read(meta.master);
        select_pending.write(meta.master, 0);
        ok = pending == 1 && hdr.app.seq == expected;
    }

    apply {
        if (!hdr.link.isValid()) {
            send_to_port(istd.input_port == UPLINK ? OUTSTATION_VPORT : UPLINK);
            return;
        }
        if (istd.input_port != UPLINK) {
            // The outstation only answers (responses and unsolicited
            // responses); anything else it sends is for the IDS.
            bool answer = !hdr.app.isValid() || hdr.app.function >= FC_RESPONSE;
            send_to_port(answer ? UPLINK : IDS_VPORT);
            return;
        }
        associations.apply();
        if (istd.parser_error != error.NoError || !hdr.app.isValid()) {
            // Broken frames and later fragments are for the IDS to judge
            // unless they come from a known master.
            send_to_port(meta.role == ROLE_NONE ? IDS_VPORT : OUTSTATION_VPORT);
            return;
        }
        switch (function_policy.apply().action_run) {
            permit_control: {
                if (control_rate.execute(meta.master) == PNA_MeterColor_t.RED
                        || meta.assocColour == PNA_MeterColor_t.RED) {
                    meta.refused = true;
                } else if (hdr.app.function == FC_SELECT) {
                    track_select();
                } else if (hdr.app.function == FC_OPERATE) {
                    bool ok;
                    check_operate(ok);
                    meta.refused = !ok;
                }
            }
            default: {}
        }
        if (meta.refused) {
            refused_requests.write(meta.master, refused_requests.read(meta.master) + 1);
            send_to_port(IDS_VPORT);
            return;
        }
        send_to_port(OUTSTATION_VPORT);
    }
}

control Dnp3Deparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4_sum;
    apply {
        // Only the DSCP may have changed: take out the word as it came and
        // put in the word as it leaves, which also covers the options.
        ipv4_sum.set_state(~hdr.ipv4.hdrChecksum);
        ipv4_sum.subtract({ hdr.ipv4.version, hdr.ipv4.ihl, meta.origDscp, meta.origEcn });
        ipv4_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn });
        hdr.ipv4.hdrChecksum = ipv4_sum.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(Dnp3Parser(), Dnp3Control(), Dnp3Deparser()) main;
