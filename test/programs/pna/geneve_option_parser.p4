// Geneve option parser and tagger: the Geneve header's variable-length
// options are read by a sub-parser into a stack of fixed-size (one data
// word) options, peeking at each option header first. Critical options of
// a class the control plane has not listed in a value set stop the parse
// with an error, as Geneve requires. Two instances of one option-finding
// sub-control, each built for its own option class and type, pull the
// tenant and the policy option out of the stack. Packets towards the
// network get a hop tag option pushed in front of the others; packets from
// the network have it popped off again. The outer IPv4 length, UDP length
// and Geneve option length follow each change.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP      = 17;
const bit<16> GENEVE_PORT    = 6081;
const bit<16> OPT_CLASS_SITE = 0x0103;
const bit<8>  OPT_TYPE_TENANT = 0x01;
const bit<8>  OPT_TYPE_POLICY = 0x02;
const bit<8>  OPT_TYPE_HOP_TAG = 0x7f;
#define MAX_OPTIONS 4

error { GeneveVersion, GeneveOptionLength, GeneveUnknownCritical }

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
    bit<16> len;
    bit<16> checksum;
}

header geneve_t {
    bit<2>  ver;
    bit<6>  optLen;
    bit<1>  oam;
    bit<1>  critical;
    bit<6>  rsvd;
    bit<16> protoType;
    bit<24> vni;
    bit<8>  rsvd2;
}

header geneve_opt_t {
    bit<16> optClass;
    bit<8>  optType;
    bit<3>  rsvd;
    bit<5>  len;
    bit<32> data;
}

struct opt_id_t {
    bit<16> optClass;
    bit<8>  optType;
}

struct headers_t {
    ethernet_t                ethernet;
    ipv4_t                    ipv4;
    udp_t                     udp;
    geneve_t                  geneve;
    geneve_opt_t[MAX_OPTIONS] opts;
    ethernet_t                inner_ethernet;
}

struct metadata_t {
    bit<6>   opt_words;
    bit<1>   from_net;
    bit<24>  vni;
    bit<8>   policy;
    PortId_t out_port;
}

// Reads options while the Geneve header says there are words left.
parser GeneveOptionParser(packet_in pkt, inout headers_t hdr, inout metadata_t meta) {
    value_set<opt_id_t>(8) known_critical;

    state start {
        meta.opt_words = hdr.geneve.optLen;
        verify(meta.opt_words[0:0] == 0, error.GeneveOptionLength);
        transition next_option;
    }
    state next_option {
        transition select(meta.opt_words) {
            0: accept;
            default: peek_option;
        }
    }
    state peek_option {
        bit<32> peek = pkt.lookahead<bit<32>>();
        verify(peek[4:0] == 1, error.GeneveOptionLength);
        transition select(peek[15:15]) {
            0: take_option;
            default: check_critical;
        }
    }
    state check_critical {
        bit<32> peek = pkt.lookahead<bit<32>>();
        transition select(peek[31:16], peek[15:8]) {
            known_critical: take_option;
            default: unknown_critical;
        }
    }
    state unknown_critical {
        verify(false, error.GeneveUnknownCritical);
        transition accept;
    }
    state take_option {
        pkt.extract(hdr.opts.next);
        meta.opt_words = meta.opt_words - 2;
        transition next_option;
    }
}

parser GeneveParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    GeneveOptionParser() options;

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
            (5, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            GENEVE_PORT: parse_geneve;
            default: accept;
        }
    }
    state parse_geneve {
        pkt.extract(hdr.geneve);
        verify(hdr.geneve.ver == 0, error.GeneveVersion);
        options.apply(pkt, hdr, meta);
        transition select(hdr.geneve.protoType) {
            0x6558: parse_inner_ethernet;
            default: accept;
        }
    }
    state parse_inner_ethernet {
        pkt.extract(hdr.inner_ethernet);
        transition accept;
    }
}

T or_default<T>(in bool found, in T value, in T fallback) {
    if (found) {
        return value;
    }
    return fallback;
}

// Finds the first option of one class and type; the class and type are
// fixed per instance by its constructor arguments.
control FindOption(in headers_t hdr, out bool found, out bit<32> data)
                  (bit<16> opt_class, bit<8> opt_type) {
    apply {
        found = false;
        data = 0;
        if (!hdr.geneve.isValid()) {
            return;
        }
        if (hdr.opts[0].isValid() && hdr.opts[0].optClass == opt_class &&
            hdr.opts[0].optType == opt_type) {
            found = true;
            data = hdr.opts[0].data;
        } else if (hdr.opts[1].isValid() && hdr.opts[1].optClass == opt_class &&
                   hdr.opts[1].optType == opt_type) {
            found = true;
            data = hdr.opts[1].data;
        } else if (hdr.opts[2].isValid() && hdr.opts[2].optClass == opt_class &&
                   hdr.opts[2].optType == opt_type) {
            found = true;
            data = hdr.opts[2].data;
        } else if (hdr.opts[3].isValid() && hdr.opts[3].optClass == opt_class &&
                   hdr.opts[3].optType == opt_type) {
            found = true;
            data = hdr.opts[3].data;
        }
    }
}

control GeneveControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    FindOption(OPT_CLASS_SITE, OPT_TYPE_TENANT) tenant_option;
    FindOption(OPT_CLASS_SITE, OPT_TYPE_POLICY) policy_option;

    action set_port(bit<1> from_net, bit<24> default_vni, PortId_t out_port) {
        meta.from_net = from_net;
        meta.vni = default_vni;
        meta.out_port = out_port;
    }
    action unknown_port() {
        drop_packet();
        exit;
    }
    table ports {
        key = { istd.input_port : exact; }
        actions = { set_port; unknown_port; }
        const default_action = unknown_port();
        size = 256;
    }

    action forward(PortId_t port) { meta.out_port = port; }
    action isolate() { drop_packet(); }
    table tenant_policy {
        key = {
            meta.vni    : exact;
            meta.policy : ternary;
        }
        actions = { forward; isolate; }
        default_action = isolate();
        size = 4096;
    }

    action strip_hop_tag() {
        hdr.opts.pop_front(1);
        hdr.geneve.optLen = hdr.geneve.optLen - 2;
        hdr.udp.len = hdr.udp.len - 8;
        hdr.ipv4.totalLen = hdr.ipv4.totalLen - 8;
    }
    action push_hop_tag(bit<32> tag) {
        hdr.opts.push_front(1);
        hdr.opts[0].setValid();
        hdr.opts[0].optClass = OPT_CLASS_SITE;
        hdr.opts[0].optType = OPT_TYPE_HOP_TAG;
        hdr.opts[0].rsvd = 0;
        hdr.opts[0].len = 1;
        hdr.opts[0].data = tag;
        hdr.geneve.optLen = hdr.geneve.optLen + 2;
        hdr.udp.len = hdr.udp.len + 8;
        hdr.ipv4.totalLen = hdr.ipv4.totalLen + 8;
    }

    apply {
        if (istd.parser_error != error.NoError || !hdr.geneve.isValid()) {
            return;
        }
        ports.apply();

        bool has_tenant;
        bit<32> tenant_word;
        bool has_policy;
        bit<32> policy_word;
        tenant_option.apply(hdr, has_tenant, tenant_word);
        policy_option.apply(hdr, has_policy, policy_word);
        bit<24> opt_vni = or_default(has_tenant, tenant_word[23:0], meta.vni);
        meta.vni = SelectByDirection(meta.from_net == 1, opt_vni, meta.vni);
        meta.policy = or_default(has_policy, policy_word[7:0], 8w0);

        tenant_policy.apply();

        if (meta.from_net == 1) {
            if (hdr.opts[0].isValid() && hdr.opts[0].optClass == OPT_CLASS_SITE &&
                hdr.opts[0].optType == OPT_TYPE_HOP_TAG) {
                strip_hop_tag();
            }
        } else if (!hdr.opts[MAX_OPTIONS - 1].isValid()) {
            push_hop_tag((bit<32>) istd.input_port);
        }
        hdr.udp.checksum = 0;
        send_to_port(meta.out_port);
    }
}

control GeneveDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4_sum;
    apply {
        hdr.ipv4.hdrChecksum = 0;
        ipv4_sum.clear();
        ipv4_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos,
                       hdr.ipv4.totalLen, hdr.ipv4.identification,
                       hdr.ipv4.flags, hdr.ipv4.fragOffset,
                       hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                       hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipv4_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.geneve);
        pkt.emit(hdr.opts);
        pkt.emit(hdr.inner_ethernet);
    }
}

PNA_NIC(GeneveParser(), GeneveControl(), GeneveDeparser()) main;
