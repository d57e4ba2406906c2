// A transit IPv6-in-IPv6 tunnel relay on the PNA NIC. Tunnel packets come
// with a Destination Options header that holds, among padding, the Tunnel
// Encapsulation Limit option: how many more tunnels the packet may enter.
// The relay reads the options (a stack of option unions: Pad1, PadN, the
// limit, and any other option by its length), and for a tunnel the
// controller lists as relayed it moves the packet into the next tunnel:
// the outer destination becomes the next tunnel endpoint and the limit
// goes down by one. A packet whose limit is already 0 may not enter
// another tunnel: it goes to the host, whose stack answers with the ICMPv6
// Parameter Problem that points at the option. An option the relay does
// not know is handled as its type's top bits say: skipped (00), dropped
// (01), or given to the host to drop and answer (1x). Packets of other
// tunnels, or without the limit, pass unchanged to the uplink.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  NH_DEST_OPTS = 60;
const bit<8>  NH_IPV6 = 41;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
const PortId_t UPLINK_PORT = (PortId_t)32w0;
#define OPTIONS 6

enum bit<8> OptionType_t {
    PAD1 = 0x00,
    PADN = 0x01,
    TUNNEL_ENCAP_LIMIT = 0x04
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header dest_opts_t {
    bit<8> nextHdr;
    bit<8> hdrExtLen;
}

header opt_pad1_t {
    bit<8> optType;
}

header opt_tel_t {
    bit<8> optType;
    bit<8> optLen;
    bit<8> limit;
}

// PadN and every option the relay does not look into.
header opt_other_t {
    bit<8>       optType;
    bit<8>       optLen;
    varbit<2040> data;
}

header_union option_t {
    opt_pad1_t  pad1;
    opt_tel_t   tel;
    opt_other_t other;
}

struct headers_t {
    ethernet_t        ethernet;
    ipv6_t            outer;
    dest_opts_t       dest_opts;
    option_t[OPTIONS] options;
    ipv6_t            inner;
}

struct metadata_t {
    bit<16> opt_bytes;      // left to read in the options header
    bool    has_limit;
    bit<8>  limit;
    bool    must_discard;
    bool    must_report;
    bit<128> next_endpoint;
    bit<48>  next_hop_mac;
    PortId_t next_port;
}

parser DestOptions(packet_in pkt, inout headers_t hdr, inout metadata_t meta) {
    state start {
        transition select(meta.opt_bytes) {
            0: accept;
            default: next_option;
        }
    }
    state next_option {
        bit<16> head = pkt.lookahead<bit<16>>();
        transition select(head[15:8], head[15:14]) {
            (OptionType_t.PAD1, _): pad1;
            (OptionType_t.TUNNEL_ENCAP_LIMIT, _): tel;
            (OptionType_t.PADN, _): other;
            (_, 2w1): unknown_discard;
            (_, 2w2 &&& 2w2): unknown_report;
            default: other;
        }
    }
    state pad1 {
        pkt.extract(hdr.options.next.pad1);
        meta.opt_bytes = meta.opt_bytes - 1;
        transition start;
    }
    state tel {
        // The option's length and limit, read before the extract fills
        // the slot.
        bit<24> option = pkt.lookahead<bit<24>>();
        verify(option[15:8] == 1, error.HeaderTooShort);
        pkt.extract(hdr.options.next.tel);
        meta.has_limit = true;
        meta.limit = option[7:0];
        meta.opt_bytes = meta.opt_bytes - 3;
        transition start;
    }
    state unknown_discard {
        meta.must_discard = true;
        transition other;
    }
    state unknown_report {
        meta.must_report = true;
        transition other;
    }
    state other {
        bit<8> len = pkt.lookahead<bit<16>>()[7:0];
        pkt.extract(hdr.options.next.other, (bit<32>)len * 8);
        meta.opt_bytes = meta.opt_bytes - 2 - (bit<16>)len;
        transition start;
    }
}

parser RelayParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    DestOptions() options;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV6: parse_outer;
            default: accept;
        }
    }
    state parse_outer {
        pkt.extract(hdr.outer);
        transition select(hdr.outer.nextHdr) {
            NH_DEST_OPTS: parse_dest_opts;
            NH_IPV6: parse_inner;
            default: accept;
        }
    }
    state parse_dest_opts {
        pkt.extract(hdr.dest_opts);
        meta.opt_bytes = ((bit<16>)hdr.dest_opts.hdrExtLen + 1) * 8 - 2;
        options.apply(pkt, hdr, meta);
        transition select(hdr.dest_opts.nextHdr) {
            NH_IPV6: parse_inner;
            default: accept;
        }
    }
    state parse_inner {
        pkt.extract(hdr.inner);
        transition accept;
    }
}

control RelayControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) relayed;

    action relay(bit<128> next_endpoint, bit<48> next_hop_mac, PortId_t port) {
        meta.next_endpoint = next_endpoint;
        meta.next_hop_mac = next_hop_mac;
        meta.next_port = port;
    }
    action pass() {
        send_to_port(UPLINK_PORT);
    }
    table tunnels {
        key = {
            hdr.outer.srcAddr : exact @name("from");
            hdr.outer.dstAddr : exact @name("to");
        }
        actions = { relay; pass; }
        default_action = pass();
        pna_direct_counter = relayed;
        size = 1024;
    }

    // The limit lives in one of the option slots; write the lowered value
    // back into the slot it came from.
    action enter_next_tunnel() {
        hdr.outer.srcAddr = hdr.outer.dstAddr;
        hdr.outer.dstAddr = meta.next_endpoint;
        hdr.outer.hopLimit = hdr.outer.hopLimit - 1;
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = meta.next_hop_mac;
        send_to_port(meta.next_port);
        if (hdr.options[0].tel.isValid()) {
            hdr.options[0].tel.limit = meta.limit - 1;
        } else if (hdr.options[1].tel.isValid()) {
            hdr.options[1].tel.limit = meta.limit - 1;
        } else if (hdr.options[2].tel.isValid()) {
            hdr.options[2].tel.limit = meta.limit - 1;
        } else if (hdr.options[3].tel.isValid()) {
            hdr.options[3].tel.limit = meta.limit - 1;
        } else if (hdr.options[4].tel.isValid()) {
            hdr.options[4].tel.limit = meta.limit - 1;
        } else {
            hdr.options[5].tel.limit = meta.limit - 1;
        }
    }

    apply {
        if (istd.parser_error != error.NoError || meta.must_report) {
            send_to_port(HOST_VPORT);
        } else if (meta.must_discard) {
            drop_packet();
        } else if (!hdr.inner.isValid() || !meta.has_limit) {
            pass();
        } else if (hdr.outer.hopLimit <= 1) {
            send_to_port(HOST_VPORT);
        } else {
            switch (tunnels.apply().action_run) {
                relay: {
                    if (meta.limit == 0) {
                        send_to_port(HOST_VPORT);
                    } else {
                        enter_next_tunnel();
                    }
                }
                default: { }
            }
        }
    }
}

control RelayDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer);
        pkt.emit(hdr.dest_opts);
        pkt.emit(hdr.options);
        pkt.emit(hdr.inner);
    }
}

PNA_NIC(RelayParser(), RelayControl(), RelayDeparser()) main;
