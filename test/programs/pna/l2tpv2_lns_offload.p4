// The data path of an L2TPv2 network server (LNS) offloaded to its NIC.
// Access concentrators tunnel their subscribers' PPP sessions to it over
// UDP port 1701. The L2TP header's optional parts (length, sequence
// numbers, an offset and its padding) follow its flags. A data message of
// a known session that carries IPv4 or IPv6 is stripped of IP, UDP, L2TP
// and PPP, given the subscriber's Ethernet addresses and sent to the
// routing vport at the subscriber's metered rate; a session over its rate
// loses the packet. Control messages, PPP control protocols (LCP, IPCP,
// ...), unknown sessions and the host's other traffic go to the host,
// where the L2TP daemon runs; a header of another version, or one whose
// offset is too long, is dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDP = 17;
const bit<16> L2TP_PORT = 1701;
const bit<16> PPP_ADDRESS_CONTROL = 0xff03;
const bit<16> PPP_IPV4 = 0x0021;
const bit<16> PPP_IPV6 = 0x0057;
const bit<16> MAX_OFFSET = 64;
const PortId_t DAEMON_VPORT = (PortId_t) 32w0x100;
const PortId_t ROUTING_VPORT = (PortId_t) 32w0x101;

error { BadL2tpVersion, OffsetTooLong }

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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header l2tp_flags_t {
    bit<1> t;
    bit<1> l;
    bit<2> reserved0;
    bit<1> s;
    bit<1> reserved1;
    bit<1> o;
    bit<1> p;
    bit<4> reserved2;
    bit<4> ver;
}

header l2tp_length_t {
    bit<16> length;
}

header l2tp_ids_t {
    bit<16> tunnel;
    bit<16> session;
}

header l2tp_seq_t {
    bit<16> ns;
    bit<16> nr;
}

header l2tp_offset_t {
    bit<16> size;
}

header l2tp_pad_t {
    varbit<512> pad;
}

header ppp_ac_t {
    bit<16> address_control;
}

header ppp_t {
    bit<16> protocol;
}

struct headers_t {
    ethernet_t    eth;
    ipv4_t        ipv4;
    udp_t         udp;
    l2tp_flags_t  l2tp;
    l2tp_length_t l2tp_len;
    l2tp_ids_t    l2tp_ids;
    l2tp_seq_t    l2tp_seq;
    l2tp_offset_t l2tp_off;
    l2tp_pad_t    l2tp_pad;
    ppp_ac_t      ppp_ac;
    ppp_t         ppp;
}

struct meta_t {
    PNA_MeterColor_t color;
}

parser LnsParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol, hdr.ipv4.fragOffset) {
            (5, PROTO_UDP, 0): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            L2TP_PORT: parse_l2tp;
            default: accept;
        }
    }
    state parse_l2tp {
        pkt.extract(hdr.l2tp);
        verify(hdr.l2tp.ver == 2, error.BadL2tpVersion);
        transition select(hdr.l2tp.l) {
            1: parse_length;
            default: parse_ids;
        }
    }
    state parse_length {
        pkt.extract(hdr.l2tp_len);
        transition parse_ids;
    }
    state parse_ids {
        pkt.extract(hdr.l2tp_ids);
        transition select(hdr.l2tp.s, hdr.l2tp.o) {
            (1, _): parse_seq;
            (0, 1): parse_offset;
            default: parse_ppp;
        }
    }
    state parse_seq {
        pkt.extract(hdr.l2tp_seq);
        transition select(hdr.l2tp.o) {
            1: parse_offset;
            default: parse_ppp;
        }
    }
    state parse_offset {
        pkt.extract(hdr.l2tp_off);
        verify(hdr.l2tp_off.size <= MAX_OFFSET, error.OffsetTooLong);
        pkt.extract(hdr.l2tp_pad, (bit<32>) hdr.l2tp_off.size << 3);
        transition parse_ppp;
    }
    state parse_ppp {
        // Control messages carry AVPs, not PPP.
        transition select(hdr.l2tp.t, pkt.lookahead<bit<16>>()) {
            (1, _): accept;
            (0, PPP_ADDRESS_CONTROL): parse_ppp_ac;
            default: parse_ppp_protocol;
        }
    }
    state parse_ppp_ac {
        pkt.extract(hdr.ppp_ac);
        transition parse_ppp_protocol;
    }
    state parse_ppp_protocol {
        pkt.extract(hdr.ppp);
        transition accept;
    }
}

control LnsControl(inout headers_t hdr, inout meta_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Meter<bit<16>>(4096, PNA_MeterType_t.BYTES) subscriber_rate;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) session_traffic;

    action to_daemon() {
        send_to_port(DAEMON_VPORT);
    }

    action strip_tunnel(bit<16> slot, bit<48> subscriber_mac, bit<48> lns_mac) {
        session_traffic.count();
        meta.color = subscriber_rate.execute(slot);
        hdr.eth.dstAddr = lns_mac;
        hdr.eth.srcAddr = subscriber_mac;
        hdr.ipv4.setInvalid();
        hdr.udp.setInvalid();
        hdr.l2tp.setInvalid();
        hdr.l2tp_len.setInvalid();
        hdr.l2tp_ids.setInvalid();
        hdr.l2tp_seq.setInvalid();
        hdr.l2tp_off.setInvalid();
        hdr.l2tp_pad.setInvalid();
        hdr.ppp_ac.setInvalid();
        hdr.ppp.setInvalid();
        send_to_port(ROUTING_VPORT);
    }

    action unknown_session() {
        session_traffic.count();
        to_daemon();
    }

    table sessions {
        key = {
            hdr.ipv4.srcAddr      : exact @name("lac");
            hdr.l2tp_ids.tunnel   : exact @name("tunnel");
            hdr.l2tp_ids.session  : exact @name("session");
        }
        actions = { strip_tunnel; unknown_session; }
        const default_action = unknown_session();
        pna_direct_counter = session_traffic;
        size = 16384;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            drop_packet();
            return;
        }
        if (!hdr.ppp.isValid()) {
            // Not tunnelled data: the host's own traffic, or L2TP control.
            to_daemon();
            return;
        }
        bit<16> inner_ethertype;
        if (hdr.ppp.protocol == PPP_IPV4) {
            inner_ethertype = ETHERTYPE_IPV4;
        } else if (hdr.ppp.protocol == PPP_IPV6) {
            inner_ethertype = ETHERTYPE_IPV6;
        } else {
            to_daemon();
            return;
        }
        switch (sessions.apply().action_run) {
            strip_tunnel: {
                hdr.eth.etherType = inner_ethertype;
                if (meta.color == PNA_MeterColor_t.RED) {
                    drop_packet();
                }
            }
            default: {}
        }
    }
}

control LnsDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.l2tp);
        pkt.emit(hdr.l2tp_len);
        pkt.emit(hdr.l2tp_ids);
        pkt.emit(hdr.l2tp_seq);
        pkt.emit(hdr.l2tp_off);
        pkt.emit(hdr.l2tp_pad);
        pkt.emit(hdr.ppp_ac);
        pkt.emit(hdr.ppp);
    }
}

PNA_NIC(LnsParser(), LnsControl(), LnsDeparser()) main;
