// An MPLS-TP label edge on the PNA NIC that handles in-band OAM. Labels
// are parsed into a stack up to the bottom one; a bottom Generic
// Associated Channel label (13) is followed by an associated channel header
// whose channel type says what the OAM message is: continuity checks and
// connectivity verification go to the OAM processor, delay measurement
// queries get their receive timestamp written into the message first, loss
// measurement is counted per LSP before it goes up. OAM for an LSP this
// node does not end is refused. Data packets are switched on the top label
// (swap, or pop the last label into IPv4), with the label's TTL handled
// the uniform way.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_MPLS = 0x8847;
const bit<20> LABEL_GAL = 13;
const PortId_t OAM_PORT = (PortId_t) 32w0xfffffff8;

const bit<16> CH_BFD_CC = 0x0022;
const bit<16> CH_CV = 0x0023;
const bit<16> CH_DLM = 0x000a;
const bit<16> CH_DM = 0x000c;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header mpls_t { bit<20> label; bit<3> tc; bit<1> bos; bit<8> ttl; }
header ach_t { bit<4> nibble; bit<4> version; bit<8> reserved; bit<16> channelType; }
header dm_t {
    bit<4>  version; bit<4> flags; bit<8> controlCode; bit<16> length;
    bit<4>  dflags; bit<4> qtf; bit<4> rtf; bit<4> rptf; bit<16> reserved;
    bit<32> sessionId;
    bit<64> t1;
    bit<64> t2;
    bit<64> t3;
    bit<64> t4;
}
header ipv4_head_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<32> idFrag; bit<8> ttl; bit<8> protocol; bit<16> csum;
    bit<32> src; bit<32> dst;
}

struct headers_t {
    ethernet_t  eth;
    mpls_t[4]   mpls;
    ach_t       ach;
    dm_t        dm;
    ipv4_head_t ipv4;
}

struct metadata_t {
    bit<20> lsp_label;
    bool    oam;
}

error { BadAchVersion }

parser TpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.oam = false;
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_MPLS: labels;
            default: accept;
        }
    }
    state labels {
        pkt.extract(hdr.mpls.next);
        transition select(hdr.mpls.last.bos, hdr.mpls.last.label) {
            (1, LABEL_GAL): gach;
            (1, _): payload;
            default: labels;
        }
    }
    state gach {
        meta.oam = true;
        pkt.extract(hdr.ach);
        verify(hdr.ach.nibble == 1 && hdr.ach.version == 0, error.BadAchVersion);
        transition select(hdr.ach.channelType) {
            CH_DM: dm;
            default: accept;
        }
    }
    state dm { pkt.extract(hdr.dm); transition accept; }
    state payload {
        transition select(pkt.lookahead<bit<4>>()) {
            4: ipv4;
            default: accept;
        }
    }
    state ipv4 { pkt.extract(hdr.ipv4); transition accept; }
}

control OamHandler(inout headers_t hdr, in bit<20> lsp, in Timestamp_t now,
                   inout ClassOfService_t cos_out) {
    Counter<bit<64>, bit<12>>(4096, PNA_CounterType_t.PACKETS_AND_BYTES) lm_rx;

    action to_oam(ClassOfServiceUint_t cos) {
        cos_out = (ClassOfService_t) cos;
        send_to_port(OAM_PORT);
    }
    action stamp_rx() {
        hdr.dm.t2 = (bit<64>) now;
        send_to_port(OAM_PORT);
    }
    action count_lm() {
        lm_rx.count(lsp[11:0]);
        send_to_port(OAM_PORT);
    }
    action refuse() { drop_packet(); }
    table channels {
        key = { hdr.ach.channelType: exact; hdr.dm.isValid(): exact @name("dm_valid"); }
        actions = { to_oam; stamp_rx; count_lm; refuse; }
        const default_action = refuse();
        const entries = {
            (CH_BFD_CC, false): to_oam(7);
            (CH_CV, false):     to_oam(6);
            (CH_DLM, false):    count_lm();
            (CH_DM, true):      stamp_rx();
        }
    }
    apply { channels.apply(); }
}

control TpControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    OamHandler() oam;

    action drop() { drop_packet(); }
    action swap(bit<20> label, PortId_t p) {
        hdr.mpls[0].label = label;
        hdr.mpls[0].ttl = hdr.mpls[0].ttl - 1;
        send_to_port(p);
    }
    action pop_to_ipv4(PortId_t p) {
        hdr.ipv4.ttl = hdr.mpls[0].ttl - 1;
        hdr.mpls.pop_front(1);
        hdr.eth.etherType = 0x0800;
        send_to_port(p);
    }
    action terminate() { meta.lsp_label = hdr.mpls[0].label; }
    table lfib {
        key = {
            hdr.mpls[0].label: exact;
            meta.oam: exact;
        }
        actions = { swap; pop_to_ipv4; terminate; drop; }
        const default_action = drop();
        size = 16384;
    }

    apply {
        if (istd.parser_error != error.NoError || !hdr.mpls[0].isValid()) {
            drop();
            exit;
        }
        if (!meta.oam && hdr.mpls[0].ttl <= 1) {
            drop();
            exit;
        }
        switch (lfib.apply().action_run) {
            terminate: {
                if (meta.oam) {
                    oam.apply(hdr, meta.lsp_label, istd.timestamp, ostd.class_of_service);
                } else {
                    drop();
                }
            }
            pop_to_ipv4: {
                if (!hdr.ipv4.isValid() || hdr.mpls[0].isValid()) {
                    drop();
                }
            }
        }
    }
}

control TpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // A popped packet's IPv4 header has its TTL from the label.
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                hdr.ipv4.idFrag, hdr.ipv4.ttl, hdr.ipv4.protocol,
                hdr.ipv4.src, hdr.ipv4.dst});
        hdr.ipv4.csum = ck.get();
        pkt.emit(hdr.eth);
        pkt.emit(hdr.mpls);
        pkt.emit(hdr.ach);
        pkt.emit(hdr.dm);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(TpParser(), TpControl(), TpDeparser()) main;
