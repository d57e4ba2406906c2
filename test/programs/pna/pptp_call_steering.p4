// Steering of PPTP data sessions on a VPN concentrator NIC. PPTP carries PPP
// frames in enhanced GRE (version 1, protocol 0x880b) with a call id and
// optional sequence and acknowledgement numbers, which the parser reads by
// masking the GRE flags. A call the control plane knows is sent to the vport
// of its tunnel worker and metered in bytes per call slot; an unknown call is
// spread over four worker vports by a hash of the tunnel endpoints and the
// call id, so one call always lands on one worker. Acknowledgement-only
// packets (no payload) are counted and handed to the control vport, which
// runs the sliding window. Non-PPTP GRE and anything else goes to the host.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_GRE = 47;
const bit<16> GRE_PROTO_PPP = 0x880b;
const bit<32> WORKER_BASE = 0x300;
const PortId_t CONTROL_VPORT = (PortId_t)32w0x2ff;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;

enum bit<16> PppProto_t {
    IPV4 = 0x0021,
    IPV6 = 0x0057,
    LCP  = 0xc021,
    CCP  = 0x80fd
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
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

// Enhanced GRE: C R K S s Recur A Flags Ver, then protocol, length, call id.
header egre_t {
    bit<8>  flags_hi;
    bit<5>  flags_lo;
    bit<3>  version;
    bit<16> protocol;
    bit<16> payloadLen;
    bit<16> callId;
}

header seq32_t { bit<32> value; }

header ppp_t {
    bit<8>  address;
    bit<8>  ctrl;
    bit<16> protocol;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    egre_t     gre;
    seq32_t    seq;
    seq32_t    ack;
    ppp_t      ppp;
}

struct metadata_t {
    bit<8> call_slot;
    bool   known;
}

parser PptpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol) {
            (5, PROTO_GRE): parse_gre;
            default: accept;
        }
    }
    state parse_gre {
        pkt.extract(hdr.gre);
        // K must be set and C, R, s, Recur clear; version 1, protocol PPP
        transition select(hdr.gre.flags_hi, hdr.gre.version, hdr.gre.protocol) {
            (8w0x20 &&& 8w0xef, 1, GRE_PROTO_PPP): gre_optional;
            default: accept;
        }
    }
    state gre_optional {
        transition select(hdr.gre.flags_hi[4:4], hdr.gre.flags_lo[4:4]) {
            (1, 1): parse_seq_ack;
            (1, 0): parse_seq;
            (0, 1): parse_ack;
            default: accept;
        }
    }
    state parse_seq_ack {
        pkt.extract(hdr.seq);
        pkt.extract(hdr.ack);
        transition parse_ppp;
    }
    state parse_seq {
        pkt.extract(hdr.seq);
        transition parse_ppp;
    }
    state parse_ack {
        pkt.extract(hdr.ack);
        transition select(hdr.gre.payloadLen) {
            0: accept;
            default: parse_ppp;
        }
    }
    state parse_ppp {
        transition select(pkt.lookahead<bit<16>>()) {
            0xff03: parse_ppp_full;
            default: accept;
        }
    }
    state parse_ppp_full {
        pkt.extract(hdr.ppp);
        transition accept;
    }
}

control PptpControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) call_hash;
    Meter<bit<8>>(256, PNA_MeterType_t.BYTES) call_rate;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) ack_only;

    action to_worker(PortId_t worker, bit<8> slot) {
        send_to_port(worker);
        meta.call_slot = slot;
        meta.known = true;
    }
    action spread() {
        bit<32> w = call_hash.get_hash(32w0,
            { hdr.ipv4.srcAddr, hdr.ipv4.dstAddr, hdr.gre.callId }, 32w4);
        send_to_port((PortId_t)(WORKER_BASE + w));
    }
    table calls {
        key = {
            hdr.ipv4.srcAddr : exact @name("peer");
            hdr.gre.callId   : exact @name("call_id");
        }
        actions = { to_worker; spread; }
        default_action = spread();
        size = 4096;
    }

    action window_update() { send_to_port(CONTROL_VPORT); }
    table acks {
        key = { hdr.ack.isValid() : exact @name("ack"); }
        actions = { window_update; }
        default_action = window_update();
        pna_direct_counter = ack_only;
        const entries = { true : window_update(); }
        size = 2;
    }

    apply {
        if (!hdr.gre.isValid() || hdr.gre.protocol != GRE_PROTO_PPP ||
            hdr.gre.version != 1) {
            send_to_port(HOST_VPORT);
            return;
        }
        if (!hdr.ppp.isValid() && !hdr.seq.isValid()) {
            acks.apply();
            return;
        }
        switch (calls.apply().action_run) {
            to_worker: {
                PNA_MeterColor_t c = call_rate.execute(meta.call_slot);
                if (c == PNA_MeterColor_t.RED) {
                    send_to_port(HOST_VPORT);
                }
            }
            spread: {
                if (hdr.ppp.isValid() && hdr.ppp.protocol == (bit<16>)PppProto_t.LCP) {
                    send_to_port(CONTROL_VPORT);
                }
            }
        }
    }
}

control PptpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.gre);
        pkt.emit(hdr.seq);
        pkt.emit(hdr.ack);
        pkt.emit(hdr.ppp);
    }
}

PNA_NIC(PptpParser(), PptpControl(), PptpDeparser()) main;
