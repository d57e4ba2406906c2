// An IPv4 options filter at the edge of a host network. The parser walks
// the options area one option at a time: end-of-list and no-operation are
// single bytes, the router alert has a fixed size, and every other option
// carries its own length and is taken whole into a variable-size header.
// Each kind seen sets a bit of a summary, and ordered rules on the summary
// decide: source-routed packets are dropped, record-route and timestamp
// options are stripped (the header shrinks and its checksum is made
// again), a router alert is also copied to the host's control plane, and
// a malformed options area is dropped. Packets that remain are forwarded
// by their destination.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;

const bit<8> OPT_EOL  = 0;
const bit<8> OPT_NOP  = 1;
const bit<8> OPT_RR   = 7;
const bit<8> OPT_TS   = 68;
const bit<8> OPT_SEC  = 130;
const bit<8> OPT_LSRR = 131;
const bit<8> OPT_SSRR = 137;
const bit<8> OPT_RA   = 148;

// The summary bits.
const bit<8> SEEN_RR   = 0x01;
const bit<8> SEEN_TS   = 0x02;
const bit<8> SEEN_SRR  = 0x04;
const bit<8> SEEN_RA   = 0x08;
const bit<8> SEEN_SEC  = 0x10;
const bit<8> SEEN_MISC = 0x20;

#define MAX_OPTIONS 10

const MirrorSlotId_t ALERT_SLOT = (MirrorSlotId_t) 0;
const MirrorSessionId_t CONTROL_PLANE = (MirrorSessionId_t) 2;

error {
    BadOptionLength
}

enum bit<8> Outcome_t {
    PASSED   = 0,
    STRIPPED = 1,
    ALERTED  = 2,
    DROPPED  = 3,
    MALFORMED = 4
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

header opt_byte_t {
    bit<8> type;
}

header opt_ra_t {
    bit<8>  type;
    bit<8>  len;
    bit<16> value;
}

header opt_var_t {
    bit<8>      type;
    bit<8>      len;
    varbit<304> data;
}

header_union ipv4_option_t {
    opt_byte_t single;
    opt_ra_t   ra;
    opt_var_t  var;
}

header padding_t {
    varbit<320> bytes;
}

struct headers_t {
    ethernet_t                 ethernet;
    ipv4_t                     ipv4;
    ipv4_option_t[MAX_OPTIONS] options;
    padding_t                  padding;
}

struct metadata_t {
    bit<8>  optBytes;
    bit<8>  optLeft;
    bit<8>  seen;
}

// The summary bit of a length-carrying option.
bit<8> seen_bit(in bit<8> type) {
    return type == OPT_RR ? SEEN_RR :
           (type == OPT_TS ? SEEN_TS :
           ((type == OPT_LSRR || type == OPT_SSRR) ? SEEN_SRR :
           (type == OPT_SEC ? SEEN_SEC : SEEN_MISC)));
}

// The checksum of an IPv4 header without options: the complement of the
// one's-complement sum of its words but the checksum itself.
bit<16> header_sum(in ipv4_t ip) {
    bit<32> s = (bit<32>)(ip.version ++ ip.ihl ++ ip.tos) + (bit<32>)ip.totalLen
              + (bit<32>)ip.identification + (bit<32>)(ip.flags ++ ip.fragOffset)
              + (bit<32>)(ip.ttl ++ ip.protocol)
              + (bit<32>)ip.srcAddr[31:16] + (bit<32>)ip.srcAddr[15:0]
              + (bit<32>)ip.dstAddr[31:16] + (bit<32>)ip.dstAddr[15:0];
    s = (s & 0xffff) + (s >> 16);
    s = (s & 0xffff) + (s >> 16);
    return ~s[15:0];
}

parser OptionsParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        verify(hdr.ipv4.ihl >= 5, error.HeaderTooShort);
        meta.optBytes = ((bit<8>)hdr.ipv4.ihl - 5) << 2;
        meta.optLeft = meta.optBytes;
        transition select(hdr.ipv4.ihl) {
            5: accept;
            default: next_option;
        }
    }
    state next_option {
        transition select(meta.optLeft, pkt.lookahead<bit<8>>()) {
            (0, _): accept;
            (_, OPT_EOL): end_of_list;
            (_, OPT_NOP): no_operation;
            (_, OPT_RA): router_alert;
            default: with_length;
        }
    }
    state end_of_list {
        pkt.extract(hdr.options.next.single);
        // What follows the end of the list is padding up to the header's end.
        pkt.extract(hdr.padding, (bit<32>)(meta.optLeft - 1) * 8);
        meta.optLeft = 0;
        transition accept;
    }
    state no_operation {
        pkt.extract(hdr.options.next.single);
        meta.optLeft = meta.optLeft - 1;
        transition next_option;
    }
    state router_alert {
        pkt.extract(hdr.options.next.ra);
        meta.seen = meta.seen | SEEN_RA;
        verify(meta.optLeft >= 4, error.BadOptionLength);
        meta.optLeft = meta.optLeft - 4;
        transition next_option;
    }
    state with_length {
        bit<16> typeLen = pkt.lookahead<bit<16>>();
        bit<8> len = typeLen[7:0];
        verify(len >= 2, error.BadOptionLength);
        verify(len <= meta.optLeft, error.BadOptionLength);
        pkt.extract(hdr.options.next.var, (bit<32>)(len - 2) * 8);
        meta.seen = meta.seen | seen_bit(typeLen[15:8]);
        meta.optLeft = meta.optLeft - len;
        transition next_option;
    }
}

control OptionsControl(inout headers_t hdr, inout metadata_t meta,
                       in pna_main_input_metadata_t istd,
                       inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, Outcome_t>(8, PNA_CounterType_t.PACKETS) outcomes;
    bool alert = false;

    // The sum of a header that lost its options; the others keep theirs,
    // which cover the options too.
    action resum() {
        hdr.ipv4.hdrChecksum = header_sum(hdr.ipv4);
    }

    action pass() {}
    action refuse() {
        drop_packet();
    }
    // Drops every option and shrinks the header to its fixed part.
    action strip() {
        hdr.options.pop_front(MAX_OPTIONS);
        hdr.padding.setInvalid();
        hdr.ipv4.ihl = 5;
        hdr.ipv4.totalLen = hdr.ipv4.totalLen - (bit<16>)meta.optBytes;
    }
    action punt() {
        alert = true;
    }
    action strip_and_punt() {
        strip();
        alert = true;
    }
    table option_policy {
        key = {
            meta.seen         : ternary @name("seen");
            hdr.ipv4.protocol : ternary @name("proto");
        }
        actions = { pass; refuse; strip; punt; strip_and_punt; }
        const default_action = pass();
        entries = {
            priority = 100: (SEEN_SRR &&& SEEN_SRR, _) : refuse();
            priority = 90:  (SEEN_SEC &&& SEEN_SEC, _) : pass();
            priority = 80:  (SEEN_RA &&& (SEEN_RA | SEEN_RR | SEEN_TS), _) : punt();
            priority = 70:  (SEEN_RA &&& SEEN_RA, _) : strip_and_punt();
            priority = 60:  (SEEN_RR &&& SEEN_RR, _) : strip();
            priority = 50:  (SEEN_TS &&& SEEN_TS, _) : strip();
            // Unknown options on ICMP are left alone: diagnostics use them.
            priority = 40:  (SEEN_MISC &&& SEEN_MISC, 1) : pass();
            priority = 30:  (SEEN_MISC &&& SEEN_MISC, _) : refuse();
        }
        size = 16;
    }

    action forward(PortId_t port) {
        send_to_port(port);
    }
    table routes {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { forward; refuse; }
        const default_action = refuse();
        size = 1024;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            return;
        }
        if (istd.parser_error != error.NoError) {
            outcomes.count(Outcome_t.MALFORMED);
            drop_packet();
            return;
        }
        switch (option_policy.apply().action_run) {
            refuse: {
                outcomes.count(Outcome_t.DROPPED);
                return;
            }
            strip: {
                resum();
                outcomes.count(Outcome_t.STRIPPED);
            }
            strip_and_punt: {
                resum();
                outcomes.count(Outcome_t.STRIPPED);
            }
            default: { outcomes.count(Outcome_t.PASSED); }
        }
        if (alert) {
            outcomes.count(Outcome_t.ALERTED);
            mirror_packet(ALERT_SLOT, CONTROL_PLANE);
        }
        routes.apply();
    }
}

control OptionsDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                        in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.options);
        pkt.emit(hdr.padding);
    }
}

PNA_NIC(OptionsParser(), OptionsControl(), OptionsDeparser()) main;
