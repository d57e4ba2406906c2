// An Ethernet OAM (connectivity fault management) responder on the PNA NIC,
// for the maintenance end points the host configures on its VLANs. Frames
// of the OAM EtherType, untagged or under one or two tags, are sorted by
// their maintenance level against the MEP of their VLAN: lower levels are
// dropped, higher ones pass through to the host as data, and at the MEP's
// level the NIC answers by itself:
//  - a loopback message becomes a loopback reply, sent back on its port;
//  - a delay measurement message becomes a reply carrying the receive and
//    transmit times;
//  - continuity checks from the remote MEPs are checked for their sequence
//    number (a register per remote MEP holds the last one; a gap counts as
//    lost checks, a number going back as a restart) and their interval,
//    then absorbed;
//  - everything else (link trace, unknown opcodes) goes to the host.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_QINQ = 0x88a8;
const bit<16> ETHERTYPE_CFM  = 0x8902;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;

typedef bit<10> RemoteMep_t;
const bit<32> REMOTE_MEPS = 1024;

enum bit<8> CfmOpcode_t {
    CCM = 1,
    LBR = 2,
    LBM = 3,
    LTR = 4,
    LTM = 5,
    DMR = 46,
    DMM = 47
}

// Where the level of a frame puts it with respect to our MEP.
enum LevelClass_t {
    BELOW,
    AT,
    ABOVE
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

header cfm_t {
    bit<3>      mdLevel;
    bit<5>      version;
    CfmOpcode_t opcode;
    bit<1>      rdi;
    bit<4>      flagsRes;
    bit<3>      period;
    bit<8>      firstTlvOffset;
}

header lb_t {
    bit<32> transactionId;
}

header ccm_t {
    bit<32>  seqNo;
    bit<3>   res;
    bit<13>  mepId;
    bit<384> maid;
    bit<32>  txFCf;
    bit<32>  rxFCb;
    bit<32>  txFCb;
    bit<32>  reserved;
}

header dm_t {
    bit<64> txTimestampF;
    bit<64> rxTimestampF;
    bit<64> txTimestampB;
    bit<64> rxTimestampB;
}

header_union cfm_pdu_t {
    lb_t  lb;
    ccm_t ccm;
    dm_t  dm;
}

struct headers_t {
    ethernet_t  ethernet;
    vlan_t[2]   vlans;
    cfm_t       cfm;
    cfm_pdu_t   pdu;
}

struct metadata_t {
    bit<12>      vid;
    bit<3>       mepLevel;
    bit<48>      mepMac;
    LevelClass_t level;
    RemoteMep_t  remote;
    bit<3>       expectedPeriod;
}

// Swaps two values of any type.
control Swap<T>(inout T a, inout T b) {
    apply {
        T t = a;
        a = b;
        b = t;
    }
}

// Counts that stop at their largest value rather than wrap.
bit<32> bump(in bit<32> count, in bit<32> by) {
    return count |+| by;
}

parser CfmParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_QINQ: parse_vlan;
            ETHERTYPE_CFM: parse_cfm;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlans.next);
        // The inner tag names the MEP's VLAN.
        meta.vid = hdr.vlans.last.vid;
        transition select(hdr.vlans.last.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_CFM: parse_cfm;
            default: accept;
        }
    }
    state parse_cfm {
        pkt.extract(hdr.cfm);
        transition select(hdr.cfm.opcode) {
            CfmOpcode_t.LBM: parse_lb;
            CfmOpcode_t.CCM: parse_ccm;
            CfmOpcode_t.DMM: parse_dm;
            default: accept;
        }
    }
    state parse_lb {
        pkt.extract(hdr.pdu.lb);
        transition accept;
    }
    state parse_ccm {
        pkt.extract(hdr.pdu.ccm);
        transition accept;
    }
    state parse_dm {
        pkt.extract(hdr.pdu.dm);
        transition accept;
    }
}

control CfmControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, RemoteMep_t>(REMOTE_MEPS) last_seq;
    Register<bit<32>, RemoteMep_t>(REMOTE_MEPS) lost_ccms;
    Register<bit<16>, RemoteMep_t>(REMOTE_MEPS) restarts;
    Register<bit<64>, RemoteMep_t>(REMOTE_MEPS) last_seen;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) ccm_defects;
    Swap<bit<48>>() swap_macs;

    action to_host() {
        send_to_port(HOST_VPORT);
    }
    action drop() {
        drop_packet();
    }
    action mep(bit<3> level, bit<48> mac) {
        meta.mepLevel = level;
        meta.mepMac = mac;
    }
    table meps {
        key = {
            istd.input_port : exact @name("port");
            meta.vid        : exact @name("vid");
        }
        actions = { mep; @defaultonly to_host; }
        const default_action = to_host();
        size = 1024;
    }

    action remote_mep(RemoteMep_t idx, bit<3> period) {
        meta.remote = idx;
        meta.expectedPeriod = period;
    }
    action unknown_mep() {
        to_host();
    }
    // A remote MEP is known by the VLAN and its MEP id; the MAID of its
    // checks must be the one configured for it.
    table remote_meps {
        key = {
            meta.vid              : exact @name("vid");
            hdr.pdu.ccm.mepId     : exact @name("mep_id");
            hdr.pdu.ccm.maid      : exact @name("maid");
        }
        actions = { remote_mep; @defaultonly unknown_mep; }
        const default_action = unknown_mep();
        size = REMOTE_MEPS;
    }

    // What a check with a defect is: an interval other than the one
    // configured, or a remote defect indication. The host is told.
    action defect() {
        to_host();
    }
    table ccm_checks {
        key = {
            hdr.cfm.period      : ternary @name("period");
            meta.expectedPeriod : ternary @name("expected");
            hdr.cfm.rdi         : ternary @name("rdi");
        }
        actions = { defect; NoAction; }
        const entries = {
            (_, _, 1) : defect();
            (1, 1, 0) : NoAction();
            (2, 2, 0) : NoAction();
            (3, 3, 0) : NoAction();
            (4, 4, 0) : NoAction();
            (5, 5, 0) : NoAction();
            (6, 6, 0) : NoAction();
            (7, 7, 0) : NoAction();
        }
        const default_action = defect();
        pna_direct_counter = ccm_defects;
    }

    action reply(CfmOpcode_t opcode) {
        hdr.cfm.opcode = opcode;
        send_to_port(istd.input_port);
    }

    apply {
        if (!hdr.cfm.isValid()) {
            to_host();
            return;
        }
        if (!meps.apply().hit) {
            return;
        }
        if (hdr.cfm.mdLevel < meta.mepLevel) {
            meta.level = LevelClass_t.BELOW;
        } else if (hdr.cfm.mdLevel == meta.mepLevel) {
            meta.level = LevelClass_t.AT;
        } else {
            meta.level = LevelClass_t.ABOVE;
        }
        if (meta.level == LevelClass_t.BELOW) {
            drop();
            return;
        }
        if (meta.level == LevelClass_t.ABOVE) {
            to_host();
            return;
        }

        if (hdr.pdu.lb.isValid()) {
            reply(CfmOpcode_t.LBR);
        } else if (hdr.pdu.dm.isValid()) {
            // The forward transmit time stays; the receive and the reply's
            // transmit time are ours (the NIC's clock, no processing time
            // between them to speak of).
            hdr.pdu.dm.rxTimestampF = (bit<64>)istd.timestamp;
            hdr.pdu.dm.txTimestampB = (bit<64>)istd.timestamp;
            hdr.pdu.dm.rxTimestampB = 0;
            reply(CfmOpcode_t.DMR);
        } else if (hdr.pdu.ccm.isValid()) {
            switch (remote_meps.apply().action_run) {
                remote_mep: {
                    bit<32> previous = last_seq.read(meta.remote);
                    // The distance from the last number, signed: a check
                    // that goes back means the remote end restarted.
                    int<32> step = (int<32>)(hdr.pdu.ccm.seqNo - previous);
                    if (step > 1) {
                        bit<32> lost = lost_ccms.read(meta.remote);
                        lost_ccms.write(meta.remote, bump(lost, (bit<32>)(step - 1)));
                    } else if (step <= 0) {
                        bit<16> n = restarts.read(meta.remote);
                        restarts.write(meta.remote, n |+| 1);
                    }
                    last_seq.write(meta.remote, hdr.pdu.ccm.seqNo);
                    last_seen.write(meta.remote, (bit<64>)istd.timestamp);
                    if (ccm_checks.apply().hit && hdr.cfm.rdi == 0) {
                        drop();
                    }
                }
                unknown_mep: { }
            }
        } else {
            to_host();
        }
        // A reply goes back to the sender, from our MAC even when the
        // message came to a group address.
        if (hdr.cfm.opcode == CfmOpcode_t.LBR || hdr.cfm.opcode == CfmOpcode_t.DMR) {
            swap_macs.apply(hdr.ethernet.dstAddr, hdr.ethernet.srcAddr);
            hdr.ethernet.srcAddr = meta.mepMac;
        }
    }
}

control CfmDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlans);
        pkt.emit(hdr.cfm);
        pkt.emit(hdr.pdu);
    }
}

PNA_NIC(CfmParser(), CfmControl(), CfmDeparser()) main;
