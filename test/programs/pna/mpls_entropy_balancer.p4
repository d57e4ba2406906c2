// An MPLS entropy-label balancer on the PNA NIC of a label-switching host.
// The parser walks a label stack of up to six entries in a loop, noting
// where an entropy-label indicator (label 7) sits so that the label after
// it is taken as the entropy label; after the bottom of the stack it peeks
// at the first nibble to tell IPv4, IPv6 and a pseudowire control word
// apart. The pipeline picks an uplink by the entropy label when there is
// one, else by a hash of the inner addresses, pops the top label (and the
// indicator pair when it has reached the top), and counts stack depths.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_MPLS = 0x8847;
const bit<20> LABEL_ELI = 7;
const bit<20> LABEL_IPV4_NULL = 0;
const bit<20> LABEL_IPV6_NULL = 2;
#define STACK_DEPTH 6

error {
    LabelStackTooDeep,
    EntropyWithoutLabel,
    UnknownPayload
}

enum bit<2> Payload {
    NONE = 0,
    IPV4 = 1,
    IPV6 = 2,
    CONTROL_WORD = 3
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header mpls_t {
    bit<20> label;
    bit<3>  tc;
    bit<1>  bos;
    bit<8>  ttl;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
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

header control_word_t {
    bit<4>  zero;
    bit<12> flags;
    bit<16> sequence;
}

struct headers_t {
    ethernet_t             ethernet;
    mpls_t[STACK_DEPTH]    mpls;
    control_word_t         cw;
    ipv4_t                 ipv4;
    ipv6_t                 ipv6;
}

struct metadata_t {
    bit<32> eli_index;
    bool    has_entropy;
    bit<20> entropy;
    bit<32> depth;
    Payload payload;
    bit<16> flow_hash;
    bit<8>  uplink_group;
}

parser LabelParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_MPLS: parse_label;
            default: accept;
        }
    }
    state parse_label {
        pkt.extract(hdr.mpls.next);
        meta.depth = hdr.mpls.lastIndex + 1;
        transition select(hdr.mpls.last.label, hdr.mpls.last.bos) {
            (LABEL_ELI, 0): note_indicator;
            (LABEL_ELI, 1): bad_indicator;
            (_, 0): check_depth;
            (_, 1): parse_payload;
        }
    }
    state note_indicator {
        meta.eli_index = hdr.mpls.lastIndex;
        meta.has_entropy = true;
        transition check_depth;
    }
    state bad_indicator {
        verify(false, error.EntropyWithoutLabel);
        transition accept;
    }
    state check_depth {
        verify(hdr.mpls.lastIndex < STACK_DEPTH - 1, error.LabelStackTooDeep);
        transition parse_label;
    }
    state parse_payload {
        transition select(pkt.lookahead<bit<4>>()) {
            4: parse_ipv4;
            6: parse_ipv6;
            0: parse_cw;
            default: unknown_payload;
        }
    }
    state unknown_payload {
        verify(hdr.mpls.last.label == LABEL_IPV4_NULL || hdr.mpls.last.label == LABEL_IPV6_NULL,
               error.UnknownPayload);
        transition accept;
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.payload = Payload.IPV4;
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.payload = Payload.IPV6;
        transition accept;
    }
    state parse_cw {
        pkt.extract(hdr.cw);
        meta.payload = Payload.CONTROL_WORD;
        transition accept;
    }
}

control LabelControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) v4_hash;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) v6_hash;
    Counter<bit<32>, bit<32>>(STACK_DEPTH + 1, PNA_CounterType_t.PACKETS_AND_BYTES) depths;
    Counter<bit<32>, Payload>(4, PNA_CounterType_t.PACKETS) payloads;

    // The entropy label is the entry after the indicator; the stack index
    // must be a constant here, so each position is spelled out.
    action take_entropy() {
        if (meta.eli_index == 0) {
            meta.entropy = hdr.mpls[1].label;
        } else if (meta.eli_index == 1) {
            meta.entropy = hdr.mpls[2].label;
        } else if (meta.eli_index == 2) {
            meta.entropy = hdr.mpls[3].label;
        } else if (meta.eli_index == 3) {
            meta.entropy = hdr.mpls[4].label;
        } else {
            meta.entropy = hdr.mpls[5].label;
        }
        meta.flow_hash = meta.entropy[15:0] ^ (bit<16>) meta.entropy[19:16];
    }

    action hash_v4() {
        meta.flow_hash = v4_hash.get_hash({ hdr.ipv4.srcAddr, hdr.ipv4.dstAddr, hdr.ipv4.protocol });
    }

    action hash_v6() {
        meta.flow_hash = v6_hash.get_hash({ hdr.ipv6.srcAddr, hdr.ipv6.dstAddr, hdr.ipv6.flowLabel });
    }

    // Without entropy or addresses, the bottom label is all there is.
    action hash_labels() {
        if (meta.depth == 1) {
            meta.flow_hash = hdr.mpls[0].label[15:0];
        } else if (meta.depth == 2) {
            meta.flow_hash = hdr.mpls[1].label[15:0];
        } else {
            meta.flow_hash = hdr.mpls[2].label[15:0] ^ hdr.mpls[1].label[19:4];
        }
    }

    table payload_hash {
        key = { meta.payload : exact; }
        actions = { hash_v4; hash_v6; hash_labels; }
        const entries = {
            Payload.IPV4 : hash_v4();
            Payload.IPV6 : hash_v6();
        }
        default_action = hash_labels();
        size = 4;
    }

    action swap(bit<20> label, bit<8> group) {
        hdr.mpls[0].label = label;
        hdr.mpls[0].ttl = hdr.mpls[0].ttl - 1;
        meta.uplink_group = group;
    }

    action pop_top(bit<8> group) {
        hdr.mpls.pop_front(1);
        meta.uplink_group = group;
    }

    action to_host() {
        send_to_port((PortId_t) 32w0);
    }

    table lfib {
        key = { hdr.mpls[0].label : exact; }
        actions = { swap; pop_top; to_host; }
        default_action = to_host();
        size = 4096;
    }

    action uplink(PortId_t port, bit<48> dmac) {
        send_to_port(port);
        hdr.ethernet.dstAddr = dmac;
    }

    table uplinks {
        key = {
            meta.uplink_group : exact;
            meta.flow_hash    : ternary;
        }
        actions = { uplink; to_host; }
        default_action = to_host();
        size = 512;
    }

    apply {
        if (istd.parser_error != error.NoError || !hdr.mpls[0].isValid()) {
            to_host();
            exit;
        }
        depths.count(meta.depth);
        payloads.count(meta.payload);
        if (meta.has_entropy && meta.eli_index < STACK_DEPTH - 1) {
            take_entropy();
        } else {
            payload_hash.apply();
        }
        switch (lfib.apply().action_run) {
            to_host: { return; }
            pop_top: {
                // When the indicator pair has reached the top, it goes too.
                if (meta.has_entropy) {
                    if (meta.eli_index == 1) {
                        hdr.mpls.pop_front(2);
                    } else if (meta.eli_index == 0) {
                        return;
                    }
                }
                uplinks.apply();
            }
            default: {
                uplinks.apply();
            }
        }
    }
}

control LabelDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.mpls);
        pkt.emit(hdr.cw);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
    }
}

PNA_NIC(LabelParser(), LabelControl(), LabelDeparser()) main;
