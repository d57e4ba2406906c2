// A guard for the HomePlug AV management of a powerline gateway, on its
// PNA NIC: the gateway's own powerline chip is managed with management
// messages (MMEs, ethertype 0x88E1) that carry a version, a little-endian
// message type (whose two low bits say request, confirm, indication or
// response) and, from version 1.1 on, fragment information; vendor
// messages (types 0xA000 to 0xBFFF) then carry the vendor's OUI. From the
// powerline side (port 0), where any neighbour can send, the NIC drops
// what could take the chip over: key setting, the vendor's memory writes,
// parameter downloads and resets, and any request whose vendor is not
// the chip's. From the host, only the management service (port 2) may
// send vendor requests. Fragmented MMEs go to the management service to
// be reassembled; truncated ones are dropped. Other frames pass.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_HOMEPLUG_AV = 0x88e1;
const bit<24> OUI_CHIP_VENDOR = 0x00b052;
const PortId_t POWERLINE = (PortId_t) 32w0;
const PortId_t HOST = (PortId_t) 32w1;
const PortId_t MGMT_SERVICE = (PortId_t) 32w2;

enum bit<2> mme_kind_t { REQ = 0, CNF = 1, IND = 2, RSP = 3 }
enum verdict_t { PASS, BLOCK, TO_SERVICE }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
// The type is little-endian on the wire.
header mme_t { bit<8> mmv; bit<6> mmtypeLo; mme_kind_t kind; bit<8> mmtypeHi; }
header fmi_t { bit<4> fragments; bit<4> fragment; bit<8> sequence; }
header vendor_t { bit<24> oui; }

struct headers_t {
    ethernet_t eth;
    mme_t      mme;
    fmi_t      fmi;
    vendor_t   vendor;
}

struct metadata_t {
    bit<16>   mmtype;   // without the kind bits
    verdict_t verdict;
}

parser HpavParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_HOMEPLUG_AV: mme;
            default: accept;
        }
    }
    state mme {
        pkt.extract(hdr.mme);
        meta.mmtype = hdr.mme.mmtypeHi ++ hdr.mme.mmtypeLo ++ 2w0;
        transition select(hdr.mme.mmv) {
            0: body;
            default: fmi;
        }
    }
    state fmi {
        pkt.extract(hdr.fmi);
        transition body;
    }
    state body {
        transition select(hdr.mme.mmtypeHi) {
            0xa0 .. 0xbf: vendor;
            default: accept;
        }
    }
    state vendor {
        pkt.extract(hdr.vendor);
        transition accept;
    }
}

control HpavControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<16>>(64, PNA_CounterType_t.PACKETS) blocked;

    action pass() { meta.verdict = verdict_t.PASS; }
    action block() { meta.verdict = verdict_t.BLOCK; }
    action to_service() { meta.verdict = verdict_t.TO_SERVICE; }

    table powerline_policy {
        key = {
            meta.mmtype: ternary;
            hdr.mme.kind: exact;
            hdr.vendor.isValid(): exact;
            hdr.vendor.oui: ternary;
        }
        actions = { pass; block; to_service; }
        const default_action = pass();
        const entries = {
            (0x6008, mme_kind_t.REQ, false, _): block();          // CM_SET_KEY
            (0xa004, mme_kind_t.REQ, true, _): block();           // VS_WR_MEM
            (0xa020, mme_kind_t.REQ, true, _): block();           // VS_WR_MOD
            (0xa01c, mme_kind_t.REQ, true, _): block();           // VS_RS_DEV
            (0xa000 &&& 0xe000, mme_kind_t.REQ, true, OUI_CHIP_VENDOR): pass();
            (0xa000 &&& 0xe000, mme_kind_t.REQ, true, _): block();
        }
    }

    apply {
        if (!hdr.mme.isValid()) {
            send_to_port(istd.input_port == POWERLINE ? HOST : POWERLINE);
            exit;
        }
        if (istd.parser_error != error.NoError) {
            blocked.count(0);
            drop_packet();
            exit;
        }
        if (hdr.fmi.isValid() && hdr.fmi.fragments != 0) {
            meta.verdict = verdict_t.TO_SERVICE;
        } else if (istd.input_port == POWERLINE) {
            powerline_policy.apply();
        } else if (hdr.vendor.isValid() && hdr.mme.kind == mme_kind_t.REQ &&
                   istd.input_port != MGMT_SERVICE) {
            meta.verdict = verdict_t.BLOCK;
        } else {
            meta.verdict = verdict_t.PASS;
        }
        if (meta.verdict == verdict_t.BLOCK) {
            blocked.count((bit<16>) meta.mmtype[15:10]);
            drop_packet();
        } else if (meta.verdict == verdict_t.TO_SERVICE) {
            send_to_port(MGMT_SERVICE);
        } else {
            send_to_port(istd.input_port == POWERLINE ? HOST : POWERLINE);
        }
    }
}

control HpavDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.mme);
        pkt.emit(hdr.fmi);
        pkt.emit(hdr.vendor);
    }
}

PNA_NIC(HpavParser(), HpavControl(), HpavDeparser()) main;
