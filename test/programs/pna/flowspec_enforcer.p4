// Enforces BGP flow-specification rules on the NIC of a border host. The
// controller turns each flowspec route into an entry of the rule table,
// which matches destination and source prefixes, protocol, port ranges,
// TCP flags, ICMP type and code, packet length, DSCP and fragment state.
// A rule's action is a rate limit (a meter per rule), a DSCP re-marking, a
// redirect to another port (spread over a group by flow hash) or a discard
// to the sink port. A few safety rules are built in with priorities above
// the controller's. IPv4 options are skipped, and ports are read only from
// first fragments.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
// Frames sent here are counted and thrown away by the port's owner.
const PortIdUint_t SINK_PORT = 0xfffffff0;

typedef bit<6> Dscp_t;
type bit<8> RuleId_t;
enum bit<2> Frag_t { NONE = 0, FIRST = 1, LATER = 2 }

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    Dscp_t  dscp;
    bit<2>  ecn;
    bit<16> totalLen;
    bit<16> identification;
    bit<1>  reserved;
    bit<1>  dontFrag;
    bit<1>  moreFrags;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header l4_ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

// The part of a TCP header after the ports, up to the flags.
header tcp_rest_t {
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  reserved;
    bit<8>  flags;
}

header icmp_t {
    bit<8>  type;
    bit<8>  code;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    l4_ports_t ports;
    tcp_rest_t tcp;
    icmp_t     icmp;
}

struct flow_key_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<8>  tcpFlags;
    bit<16> icmpTypeCode;
}

struct verdict_t {
    RuleId_t         rule;
    PNA_MeterColor_t colour;
    bool             limited;
    bool             discard;
}

struct metadata_t {
    Frag_t     frag;
    flow_key_t key;
    verdict_t  verdict;
}

parser FlowspecParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.ihl) {
            5: parse_frag;
            6 .. 15: skip_options;
            default: accept;
        }
    }
    state skip_options {
        pkt.advance(((bit<32>) hdr.ipv4.ihl - 5) << 5);
        transition parse_frag;
    }
    state parse_frag {
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.moreFrags, hdr.ipv4.protocol) {
            (0, 0, 6): parse_tcp;
            (0, 0, 17): parse_ports;
            (0, 0, 1): parse_icmp;
            (0, 1, 6): first_tcp;
            (0, 1, 17): first_ports;
            (0, 1, _): first_only;
            (13w1 .. 13w0x1fff, _, _): later_fragment;
            default: accept;
        }
    }
    state first_only {
        meta.frag = Frag_t.FIRST;
        transition accept;
    }
    state later_fragment {
        meta.frag = Frag_t.LATER;
        transition accept;
    }
    state first_tcp {
        meta.frag = Frag_t.FIRST;
        transition parse_tcp;
    }
    state first_ports {
        meta.frag = Frag_t.FIRST;
        transition parse_ports;
    }
    state parse_tcp {
        pkt.extract(hdr.ports);
        pkt.extract(hdr.tcp);
        transition accept;
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
    state parse_icmp {
        pkt.extract(hdr.icmp);
        transition accept;
    }
}

control FlowspecControl(inout headers_t hdr, inout metadata_t meta,
                        in pna_main_input_metadata_t istd,
                        inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.BYTES) rule_rate;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) rule_hits;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) flow_hash;

    action rate_limit(RuleId_t rule) {
        meta.verdict.rule = rule;
        meta.verdict.colour = rule_rate.execute();
        meta.verdict.limited = true;
    }
    action remark(RuleId_t rule, Dscp_t dscp) {
        meta.verdict.rule = rule;
        meta.verdict.colour = rule_rate.execute();
        hdr.ipv4.dscp = dscp;
    }
    action redirect(RuleId_t rule, bit<16> firstPort, bit<16> groupSize) {
        meta.verdict.rule = rule;
        meta.verdict.colour = rule_rate.execute();
        bit<16> member = flow_hash.get_hash(firstPort,
            { hdr.ipv4.srcAddr, hdr.ipv4.dstAddr, hdr.ipv4.protocol,
              meta.key.srcPort, meta.key.dstPort },
            groupSize);
        send_to_port((PortId_t) (PortIdUint_t) member);
    }
    action discard(RuleId_t rule) {
        meta.verdict.rule = rule;
        meta.verdict.colour = rule_rate.execute();
        meta.verdict.discard = true;
    }
    action accept_flow() {
        meta.verdict.colour = rule_rate.execute();
    }

    @name("flowspec_rules")
    table rules {
        key = {
            hdr.ipv4.dstAddr       : ternary @name("dst");
            hdr.ipv4.srcAddr       : ternary @name("src");
            hdr.ipv4.protocol      : ternary @name("proto");
            meta.key.dstPort       : range   @name("dst_port");
            meta.key.srcPort       : range   @name("src_port");
            meta.key.tcpFlags      : ternary @name("tcp_flags");
            meta.key.icmpTypeCode  : ternary @name("icmp");
            hdr.ipv4.totalLen      : range   @name("length");
            hdr.ipv4.dscp          : ternary @name("dscp");
            meta.frag              : ternary @name("frag");
        }
        actions = { rate_limit; remark; redirect; discard; accept_flow; }
        const default_action = accept_flow();
        pna_direct_counter = rule_hits;
        pna_direct_meter = rule_rate;
        size = 4096;
    }

    action refuse(RuleId_t rule) {
        meta.verdict.rule = rule;
        meta.verdict.discard = true;
    }
    // Built-in rules, ahead of the controller's: UDP or TCP port 0, runt
    // UDP datagrams, and later fragments towards the DNS servers, which
    // never carry anything but attacks here.
    @name("safety_rules")
    table safety {
        key = {
            hdr.ipv4.dstAddr  : ternary @name("dst");
            hdr.ipv4.protocol : ternary @name("proto");
            meta.key.dstPort  : range   @name("dst_port");
            meta.key.srcPort  : range   @name("src_port");
            hdr.ipv4.totalLen : range   @name("length");
            meta.frag         : ternary @name("frag");
        }
        actions = { refuse; NoAction; }
        const default_action = NoAction();
        entries = {
            priority = 20: (32w0xc6336400 &&& 32w0xffffff00, _, _, _, _, Frag_t.LATER)
                : refuse((RuleId_t) 8w254);
            priority = 13: (_, 17, _, _, 0 .. 27, Frag_t.NONE) : refuse((RuleId_t) 8w253);
            priority = 12: (_, 6, _, 0 .. 0, _, _) : refuse((RuleId_t) 8w252);
            priority = 11: (_, 6, 0 .. 0, _, _, _) : refuse((RuleId_t) 8w251);
            priority = 10: (_, 17, 0 .. 0, _, _, _) : refuse((RuleId_t) 8w250);
        }
        size = 16;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            return;
        }
        meta.key = {
            srcPort = hdr.ports.isValid() ? hdr.ports.srcPort : 16w0,
            dstPort = hdr.ports.isValid() ? hdr.ports.dstPort : 16w0,
            tcpFlags = hdr.tcp.isValid() ? hdr.tcp.flags : 8w0,
            icmpTypeCode = hdr.icmp.isValid() ? hdr.icmp.type ++ hdr.icmp.code : 16w0
        };
        if (!safety.apply().hit) {
            rules.apply();
        }
        if (meta.verdict.discard ||
            (meta.verdict.limited && meta.verdict.colour == PNA_MeterColor_t.RED)) {
            send_to_port((PortId_t) SINK_PORT);
            exit;
        }
        if (meta.verdict.limited && meta.verdict.colour == PNA_MeterColor_t.YELLOW) {
            // Over the committed rate: lowest class, and congestion marked
            // when the sender can take it.
            hdr.ipv4.dscp = 0;
            hdr.ipv4.ecn = hdr.ipv4.ecn == 0 ? 2w0 : 2w3;
        }
    }
}

control FlowspecDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                         in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.reserved,
                hdr.ipv4.dontFrag, hdr.ipv4.moreFrags, hdr.ipv4.fragOffset,
                hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(FlowspecParser(), FlowspecControl(), FlowspecDeparser()) main;
