// An 802.1ad provider edge on the PNA NIC. Customer ports (UNI) carry
// untagged or C-tagged frames: the service table pushes an S-tag, or both
// tags for an untagged frame. Provider ports (NNI) carry S-tagged frames,
// whose service VLAN is taken as it is or translated from a neighbour
// provider's numbering. Frames are bridged per service VLAN; on the way out
// the egress table pops or rewrites the tags for the output port. Unknown
// source addresses go to the host's learning agent through a vport, up to a
// per-port limit held in a register; every customer has its own counter.
// L2 control frames go to the agent, frames with three tags are refused.
#include <core.p4>
#include <pna.p4>

typedef bit<48> MacAddr_t;
typedef bit<12> VlanId_t;
typedef bit<10> CustomerId_t;
typedef bit<8>  PortIdx_t;

const bit<16> TPID_CTAG = 0x8100;
const bit<16> TPID_STAG = 0x88a8;
const bit<16> TPID_STAG_LEGACY = 0x9100;
const bit<16> MAX_8023_LENGTH = 0x05dc;
const bit<32> NUM_CUSTOMERS = 1024;
const bit<32> NUM_PORTS = 256;
// Every port may learn at least this many addresses.
const bit<16> MIN_MAC_LIMIT = 16;
const PortId_t AGENT_VPORT = (PortId_t) 32w0xfffe;
const PortId_t FLOOD_VPORT = (PortId_t) 32w0x200;
const VlanId_t VID_RESERVED = 0xfff;

enum bit<2> PortRole_t {
    UNKNOWN = 0,
    UNI     = 1,
    NNI     = 2
}

// The agent's vport sees it as the class of service.
enum bit<8> PuntReason_t {
    PARSE_ERROR  = 1,
    L2CP         = 2,
    NO_SERVICE   = 3,
    LEARN        = 4,
    UNKNOWN_PORT = 5
}

error {
    ReservedVlanId
}

header ethernet_t {
    MacAddr_t dstAddr;
    MacAddr_t srcAddr;
    bit<16>   etherType;
}

// A tag as it follows the addresses: priority, drop eligibility, VLAN id,
// then the type of what comes after it.
header vlan_t {
    bit<3>   pcp;
    bit<1>   dei;
    VlanId_t vid;
    bit<16>  etherType;
}

struct headers_t {
    ethernet_t eth;
    vlan_t[2]  vlan;
}

struct service_t {
    VlanId_t     svid;
    CustomerId_t cust;
    bit<3>       pcp;
}

struct meta_t {
    bool         l2cp;
    PortRole_t   role;
    PortIdx_t    portIdx;
    bit<3>       portPcp;
    service_t    svc;
    PortId_t     outPort;
    bool         learn;
    PuntReason_t reason;
}

parser QinqParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        // Slow-protocol and bridge-group addresses 01-80-C2-00-00-0x.
        transition select(pkt.lookahead<bit<48>>()) {
            48w0x0180c2000000 &&& 48w0xfffffffffff0: parse_l2cp;
            default: parse_ethernet;
        }
    }
    state parse_l2cp {
        meta.l2cp = true;
        transition parse_ethernet;
    }
    state parse_ethernet {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            TPID_STAG: parse_vlan;
            TPID_STAG_LEGACY: parse_vlan;
            TPID_CTAG: parse_vlan;
            // An 802.3 length: LLC follows, nothing to look at.
            0 .. MAX_8023_LENGTH: accept;
            default: accept;
        }
    }
    state parse_vlan {
        // A third tag does not fit the stack: StackOutOfBounds.
        pkt.extract(hdr.vlan.next);
        verify(hdr.vlan.last.vid != VID_RESERVED, error.ReservedVlanId);
        transition select(hdr.vlan.last.etherType) {
            TPID_CTAG: parse_vlan;
            default: accept;
        }
    }
}

// An operator on a type variable is not defined, so the comparison is the
// caller's: the larger of two values is choose(a > b, a, b).
T choose<T>(in bool first, in T a, in T b) {
    return first ? a : b;
}

control QinqControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, CustomerId_t>(NUM_CUSTOMERS, PNA_CounterType_t.PACKETS_AND_BYTES) cust_stats;
    // Per-port limit on learnt addresses, set by the agent, and what the
    // port has asked the agent to learn so far (the agent resets it).
    Register<bit<16>, PortIdx_t>(NUM_PORTS) mac_limit;
    Register<bit<16>, PortIdx_t>(NUM_PORTS) mac_learnt;

    action to_agent(PuntReason_t reason) {
        meta.reason = reason;
        ostd.class_of_service = (ClassOfService_t) (bit<8>) reason;
        send_to_port(AGENT_VPORT);
    }

    // --- ports --------------------------------------------------------
    action set_port(PortRole_t role, PortIdx_t idx, bit<3> pcp) {
        meta.role = role;
        meta.portIdx = idx;
        meta.portPcp = pcp;
    }
    @name("port_config")
    table port_cfg {
        key = { istd.input_port : exact @name("port"); }
        actions = { set_port; }
        default_action = set_port(PortRole_t.UNKNOWN, 0, 0);
        size = NUM_PORTS;
    }

    // --- ingress service classification -------------------------------
    // A C-tagged frame on a customer port.
    action push_stag(VlanId_t svid, CustomerId_t cust) {
        bit<3> pcp = hdr.vlan[0].pcp;
        meta.svc = { svid = svid, cust = cust,
                     pcp = choose<bit<3>>(pcp > meta.portPcp, pcp, meta.portPcp) };
        hdr.vlan.push_front(1);
        hdr.vlan[0] = { meta.svc.pcp, 0, svid, hdr.eth.etherType };
        hdr.eth.etherType = TPID_STAG;
    }
    // An untagged frame on a customer port gets the port's C-VLAN too.
    action push_both(VlanId_t svid, VlanId_t cvid, CustomerId_t cust) {
        meta.svc = { svid, cust, meta.portPcp };
        hdr.vlan.push_front(2);
        hdr.vlan[1] = { meta.portPcp, 0, cvid, hdr.eth.etherType };
        hdr.vlan[0] = { meta.portPcp, 0, svid, TPID_CTAG };
        hdr.eth.etherType = TPID_STAG;
    }
    // An S-tagged frame from the provider network.
    action accept_stag(CustomerId_t cust) {
        meta.svc = { hdr.vlan[0].vid, cust, hdr.vlan[0].pcp };
    }
    // From a neighbour provider that numbers the service otherwise.
    action translate_stag(VlanId_t svid, CustomerId_t cust) {
        meta.svc = { svid, cust, hdr.vlan[0].pcp };
        hdr.vlan[0].vid = svid;
        hdr.eth.etherType = TPID_STAG;
    }
    @name("service_map")
    table svc_map {
        key = {
            meta.portIdx         : exact @name("port");
            hdr.vlan[0].isValid(): exact @name("outer_valid");
            hdr.vlan[0].vid      : ternary @name("outer_vid");
            hdr.vlan[1].vid      : ternary @name("inner_vid");
        }
        actions = {
            push_stag;
            push_both;
            accept_stag;
            @tableonly translate_stag;
            @defaultonly to_agent;
        }
        default_action = to_agent(PuntReason_t.NO_SERVICE);
        size = 8192;
    }
    // Port 0 is the management port: its untagged traffic and its C-VLANs
    // 0 to 255 belong to customer 0, service VLAN 1, except the agent's own
    // C-VLAN 100. Fixed, so the control plane cannot take them away (the
    // NIC loads initial entries of a table as constant ones); the first
    // matching entry wins.
    @name("service_fixed")
    table svc_fixed {
        key = {
            meta.portIdx         : exact @name("port");
            hdr.vlan[0].isValid(): exact @name("outer_valid");
            hdr.vlan[0].vid      : ternary @name("outer_vid");
            hdr.vlan[1].vid      : ternary @name("inner_vid");
        }
        actions = { push_stag; push_both; @defaultonly NoAction; }
        const entries = {
            (0, false, _, _) : push_both(1, 1, 0);
            (0, true, 100, _) : push_stag(2, 0);
            (0, true, 12w0x000 &&& 12w0xf00, _) : push_stag(1, 0);
        }
        default_action = NoAction();
    }

    // --- learning -----------------------------------------------------
    action known() {
    }
    action unknown() {
        meta.learn = true;
    }
    table mac_seen {
        key = {
            meta.svc.svid ++ hdr.eth.srcAddr : exact @name("svid_mac");
            meta.portIdx                     : exact @name("port");
        }
        actions = { @tableonly known; @defaultonly unknown; }
        default_action = unknown();
        size = 65536;
    }

    // --- bridging -----------------------------------------------------
    action forward(PortId_t port) {
        meta.outPort = port;
    }
    action flood(PortId_t replicator) {
        meta.outPort = replicator;
    }
    table fdb {
        key = {
            meta.svc.svid   : exact @name("svid");
            hdr.eth.dstAddr : exact @name("mac");
        }
        actions = { forward; @defaultonly flood; }
        default_action = flood(FLOOD_VPORT);
        size = 65536;
    }

    // --- egress tags --------------------------------------------------
    action pop_stag() {
        hdr.eth.etherType = hdr.vlan[0].etherType;
        hdr.vlan.pop_front(1);
    }
    action pop_both() {
        hdr.eth.etherType = hdr.vlan[1].etherType;
        hdr.vlan.pop_front(2);
    }
    action rewrite_stag(VlanId_t svid) {
        hdr.vlan[0].vid = svid;
    }
    action rewrite_both(VlanId_t svid, VlanId_t cvid) {
        hdr.vlan[0].vid = svid;
        hdr.vlan[1].vid = cvid;
    }
    table egress_tags {
        key = {
            meta.outPort  : exact @name("out_port");
            meta.svc.svid : exact @name("svid");
        }
        actions = { pop_stag; pop_both; rewrite_stag; rewrite_both; NoAction; }
        default_action = NoAction();
        size = 16384;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            to_agent(PuntReason_t.PARSE_ERROR);
            exit;
        }
        if (meta.l2cp) {
            to_agent(PuntReason_t.L2CP);
            exit;
        }
        port_cfg.apply();
        if (meta.role == PortRole_t.UNKNOWN) {
            to_agent(PuntReason_t.UNKNOWN_PORT);
            exit;
        }

        if (svc_fixed.apply().miss) {
            switch (svc_map.apply().action_run) {
                push_stag:
                push_both: {
                    if (meta.role != PortRole_t.UNI) {
                        to_agent(PuntReason_t.NO_SERVICE);
                        exit;
                    }
                }
                accept_stag:
                translate_stag: {
                    if (meta.role != PortRole_t.NNI) {
                        to_agent(PuntReason_t.NO_SERVICE);
                        exit;
                    }
                }
                default: {
                    exit;
                }
            }
        }
        cust_stats.count(meta.svc.cust);
        // The PCP of the service goes into the S-tag whichever way it came.
        hdr.vlan[0].pcp = meta.svc.pcp;

        mac_seen.apply();
        if (meta.learn) {
            // Past the port's limit the frame is bridged without learning.
            bit<16> learnt = mac_learnt.read(meta.portIdx);
            bit<16> set = mac_limit.read(meta.portIdx);
            bit<16> limit = choose<bit<16>>(set > MIN_MAC_LIMIT, set, MIN_MAC_LIMIT);
            if (learnt < limit) {
                mac_learnt.write(meta.portIdx, learnt + 1);
            } else {
                meta.learn = false;
            }
        }
        fdb.apply();
        egress_tags.apply();
        if (meta.learn) {
            to_agent(PuntReason_t.LEARN);
        } else {
            send_to_port(meta.outPort);
        }
    }
}

control QinqDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.vlan);
    }
}

PNA_NIC(QinqParser(), QinqControl(), QinqDeparser()) main;
