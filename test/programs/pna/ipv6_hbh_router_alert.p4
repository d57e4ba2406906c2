// An IPv6 router NIC that processes the Hop-by-Hop options header.
//
// The parser walks the options of a Hop-by-Hop header into a stack of header
// unions, one element per option: Pad1, PadN of 0, 2 or 4 bytes, Router Alert
// and Jumbo Payload. An option it does not know stops the walk; the two top
// bits of its type (a masked select) say whether the router may skip it or
// must discard the packet. Router Alert values that the control plane wants
// to see (MLD, RSVP, ...) are listed in a parser value set, and such packets
// are punted to the host. Everything else is routed: a next-hop table backed
// by an action profile, the hop limit decremented, the options re-emitted as
// they came. Packets with a discard-class option, a Jumbo option on a packet
// whose payload length is not 0, or too many options go to an exception
// vport. Each router alert class is counted.
#include <core.p4>
#include <pna.p4>

typedef bit<48>  mac_t;
typedef bit<128> ip6_t;

const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  NH_HOPOPT = 0;
const bit<8>  NH_UDP = 17;
const bit<8>  NH_ICMP6 = 58;
const bit<8>  MAX_OPTS = 6;

const PortId_t HOST_VPORT = (PortId_t) 32w0x100;
const PortId_t EXCEPTION_VPORT = (PortId_t) 32w0x101;

error { TooManyOptions, HbhTooLong }

header ethernet_t { mac_t dst; mac_t src; bit<16> etherType; }
header ipv6_t {
    bit<4>  version;
    bit<8>  trafficClass;
    bit<20> flowLabel;
    bit<16> payloadLen;
    bit<8>  nextHdr;
    bit<8>  hopLimit;
    ip6_t   src;
    ip6_t   dst;
}
header hbh_t { bit<8> nextHdr; bit<8> hdrExtLen; }

header pad1_t  { bit<8> type; }
header padn0_t { bit<8> type; bit<8> len; }
header padn2_t { bit<8> type; bit<8> len; bit<16> zero; }
header padn4_t { bit<8> type; bit<8> len; bit<32> zero; }
header ra_t    { bit<8> type; bit<8> len; bit<16> value; }
header jumbo_t { bit<8> type; bit<8> len; bit<32> length; }

header_union hbh_opt_u {
    pad1_t  pad1;
    padn0_t padn0;
    padn2_t padn2;
    padn4_t padn4;
    ra_t    ra;
    jumbo_t jumbo;
}

header udp_t   { bit<16> sport; bit<16> dport; bit<16> len; bit<16> checksum; }
header icmp6_t { bit<8> type; bit<8> code; bit<16> checksum; }

struct headers_t {
    ethernet_t   eth;
    ipv6_t       ipv6;
    hbh_t        hbh;
    hbh_opt_u[6] opts;
    udp_t        udp;
    icmp6_t      icmp6;
}

// What the option walk found.
enum bit<2> OptVerdict_t { OK = 0, PUNT = 1, DISCARD = 2 }

struct meta_t {
    bit<8>       opt_left;
    bit<8>       opt_count;
    bit<16>      ra_value;
    bool         has_ra;
    bool         has_jumbo;
    OptVerdict_t verdict;
}

parser HbhParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(8) punt_alerts;

    state start {
        meta.verdict = OptVerdict_t.OK;
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.nextHdr) {
            NH_HOPOPT: parse_hbh;
            default: parse_l4;
        }
    }
    state parse_hbh {
        pkt.extract(hdr.hbh);
        // This NIC walks at most 56 option bytes.
        verify(hdr.hbh.hdrExtLen < 7, error.HbhTooLong);
        meta.opt_left = (hdr.hbh.hdrExtLen << 3) + 6;
        meta.opt_count = 0;
        transition next_option;
    }
    state next_option {
        transition select(meta.opt_left) {
            0: options_done;
            default: peek_option;
        }
    }
    state peek_option {
        verify(meta.opt_count < MAX_OPTS, error.TooManyOptions);
        meta.opt_count = meta.opt_count + 1;
        transition select(pkt.lookahead<bit<16>>()) {
            16w0x0000 &&& 16w0xff00: parse_pad1;
            16w0x0100: parse_padn0;
            16w0x0102: parse_padn2;
            16w0x0104: parse_padn4;
            16w0x0502: parse_ra;
            16w0xc204: parse_jumbo;
            // Unknown: 00 = skip it, anything else = discard the packet.
            16w0x0000 &&& 16w0xc000: unknown_skippable;
            default: unknown_discard;
        }
    }
    state parse_pad1 {
        pkt.extract(hdr.opts.next.pad1);
        meta.opt_left = meta.opt_left - 1;
        transition next_option;
    }
    state parse_padn0 {
        pkt.extract(hdr.opts.next.padn0);
        meta.opt_left = meta.opt_left - 2;
        transition next_option;
    }
    state parse_padn2 {
        pkt.extract(hdr.opts.next.padn2);
        meta.opt_left = meta.opt_left - 4;
        transition next_option;
    }
    state parse_padn4 {
        pkt.extract(hdr.opts.next.padn4);
        meta.opt_left = meta.opt_left - 6;
        transition next_option;
    }
    state parse_ra {
        bit<32> tlv = pkt.lookahead<bit<32>>();
        pkt.extract(hdr.opts.next.ra);
        meta.has_ra = true;
        meta.ra_value = tlv[15:0];
        meta.opt_left = meta.opt_left - 4;
        transition next_option;
    }
    state parse_jumbo {
        pkt.extract(hdr.opts.next.jumbo);
        meta.has_jumbo = true;
        meta.opt_left = meta.opt_left - 6;
        transition next_option;
    }
    // The rest of the header is left in the payload, where the host finds
    // it intact.
    state unknown_skippable {
        meta.verdict = OptVerdict_t.PUNT;
        transition accept;
    }
    state unknown_discard {
        meta.verdict = OptVerdict_t.DISCARD;
        transition accept;
    }
    state options_done {
        transition select(meta.has_ra) {
            true: check_alert;
            default: parse_l4_after_hbh;
        }
    }
    state check_alert {
        transition select(meta.ra_value) {
            punt_alerts: punt;
            default: parse_l4_after_hbh;
        }
    }
    state punt {
        meta.verdict = OptVerdict_t.PUNT;
        transition parse_l4_after_hbh;
    }
    state parse_l4_after_hbh {
        transition select(hdr.hbh.nextHdr) {
            NH_UDP: parse_udp;
            NH_ICMP6: parse_icmp6;
            default: accept;
        }
    }
    state parse_l4 {
        transition select(hdr.ipv6.nextHdr) {
            NH_UDP: parse_udp;
            NH_ICMP6: parse_icmp6;
            default: accept;
        }
    }
    state parse_udp   { pkt.extract(hdr.udp);   transition accept; }
    state parse_icmp6 { pkt.extract(hdr.icmp6); transition accept; }
}

control HbhControl(inout headers_t hdr, inout meta_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<3>>(8, PNA_CounterType_t.PACKETS) alert_classes;

    action exception() { send_to_port(EXCEPTION_VPORT); }
    action punt() {
        alert_classes.count(meta.ra_value[2:0]);
        send_to_port(HOST_VPORT);
    }
    action set_next_hop(PortId_t port, mac_t dmac, mac_t smac) {
        hdr.eth.dst = dmac;
        hdr.eth.src = smac;
        hdr.ipv6.hopLimit = hdr.ipv6.hopLimit - 1;
        send_to_port(port);
    }

    table next_hop {
        key = { hdr.ipv6.dst : lpm; }
        actions = { set_next_hop; exception; }
        @name("next_hop_profile")
        pna_implementation = ActionProfile(256);
        size = 8192;
    }

    apply {
        if (!hdr.ipv6.isValid()) {
            send_to_port(HOST_VPORT);
            return;
        }
        if (istd.parser_error != error.NoError || meta.verdict == OptVerdict_t.DISCARD) {
            exception();
            return;
        }
        // RFC 2675: a Jumbo Payload option requires a payload length of 0.
        if (meta.has_jumbo && hdr.ipv6.payloadLen != 0) {
            exception();
            return;
        }
        if (meta.verdict == OptVerdict_t.PUNT || hdr.ipv6.hopLimit <= 1) {
            punt();
            return;
        }
        if (meta.has_ra) {
            alert_classes.count(7);
        }
        next_hop.apply();
    }
}

control HbhDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.hbh);
        pkt.emit(hdr.opts);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.icmp6);
    }
}

PNA_NIC(HbhParser(), HbhControl(), HbhDeparser()) main;
