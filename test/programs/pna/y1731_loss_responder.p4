// Single-ended frame-loss measurement (ETH-LM) for the Ethernet services
// that end on this host, answered by the NIC. Each service is a VLAN, or a
// pair of tags (802.1ad), given by the control plane with its maintenance
// end point: its index, maintenance domain level and MAC address. The NIC
// counts each service's data frames in both directions (received from the
// network, sent by the host) and answers a loss-measurement message (LMM)
// at the end point's level with a reply (LMR) that carries its counters.
// CFM frames of a lower level are dropped at the end point; those of a
// higher level, and the other CFM messages of its level, go on unchanged.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN  = 0x8100;
const bit<16> ETHERTYPE_QINQ  = 0x88a8;
const bit<16> ETHERTYPE_CFM   = 0x8902;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
const bit<32> MEPS = 64;

enum bit<8> CfmOpcode_t {
    CCM = 1,
    LBR = 2,
    LBM = 3,
    LMR = 42,
    LMM = 43,
    DMR = 46,
    DMM = 47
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
    bit<8>      flags;
    bit<8>      firstTlvOffset;
}

header cfm_lm_t {
    bit<32> txFCf;
    bit<32> rxFCf;
    bit<32> txFCb;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t[2]  vlan;
    cfm_t      cfm;
    cfm_lm_t   lm;
}

struct metadata_t {
    bit<6>  mep;
    bit<3>  level;
    bit<48> mepMac;
    bit<32> rxFrames;
    bit<32> txFrames;
}

parser LmParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_QINQ: parse_vlan;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_CFM:  parse_cfm;
            default: accept;
        }
    }
    state parse_cfm {
        pkt.extract(hdr.cfm);
        transition select(hdr.cfm.version, hdr.cfm.opcode, hdr.cfm.firstTlvOffset) {
            (0, CfmOpcode_t.LMM, 12): parse_lm;
            (0, CfmOpcode_t.LMR, 12): parse_lm;
            default: accept;
        }
    }
    state parse_lm {
        pkt.extract(hdr.lm);
        transition accept;
    }
}

// The frames of each end point's service, in one direction.
control ServiceFrames(in bit<6> mep, in bool countThis, out bit<32> frames)(bit<32> meps) {
    Register<bit<32>, bit<6>>(meps) counts;

    apply {
        frames = counts.read(mep);
        if (countThis) {
            frames = frames + 1;
            counts.write(mep, frames);
        }
    }
}

control LmControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    ServiceFrames(MEPS) received;
    ServiceFrames(MEPS) sent;

    action end_point(bit<6> mep, bit<3> level, bit<48> mac) {
        meta.mep = mep;
        meta.level = level;
        meta.mepMac = mac;
    }
    table services {
        key = {
            hdr.vlan[0].vid       : exact @name("outer_vid");
            hdr.vlan[1].isValid() : exact @name("double_tagged");
            hdr.vlan[1].vid       : exact @name("inner_vid");
        }
        actions = { end_point; NoAction; }
        const default_action = NoAction();
        size = 512;
    }

    action loss_reply() {
        hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = meta.mepMac;
        hdr.cfm.opcode = CfmOpcode_t.LMR;
        hdr.lm.rxFCf = meta.rxFrames;
        hdr.lm.txFCb = meta.txFrames;
        send_to_port(istd.input_port);
    }

    apply {
        bool fromHost = istd.input_port == HOST_VPORT;
        if (fromHost) {
            send_to_port((PortId_t)0);
        } else {
            send_to_port(HOST_VPORT);
        }
        if (!hdr.vlan[0].isValid() || istd.parser_error != error.NoError) {
            exit;
        }
        if (!services.apply().hit) {
            exit;
        }
        bool data = !hdr.cfm.isValid();
        received.apply(meta.mep, data && !fromHost, meta.rxFrames);
        sent.apply(meta.mep, data && fromHost, meta.txFrames);
        if (data) {
            exit;
        }
        if (hdr.cfm.mdLevel < meta.level) {
            drop_packet();
        } else if (hdr.cfm.mdLevel == meta.level && hdr.lm.isValid() &&
                   hdr.cfm.opcode == CfmOpcode_t.LMM && !fromHost) {
            loss_reply();
        }
    }
}

control LmDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.cfm);
        pkt.emit(hdr.lm);
    }
}

PNA_NIC(LmParser(), LmControl(), LmDeparser()) main;
