// In-situ OAM transit node, incremental trace, on a PNA NIC that routes
// IPv6. A packet whose hop-by-hop header starts with an IOAM incremental
// trace option (its trace header followed by the data earlier nodes
// inserted, and a two-byte PadN) gets this node's data inserted in front
// of the list: the node data stack is pushed by one and its first element
// filled, and the option, the hop-by-hop header and the IPv6 payload all
// grow by the eight bytes. When the sender's remaining length is used up,
// or the list is as long as this node can parse, the overflow flag is set
// instead. Nodes understand the trace types they are configured for: hop
// limit and node id, and ingress and egress interface ids, the 8-byte node
// data this program writes.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  NH_HOP_BY_HOP = 0;
const bit<8>  OPT_IOAM = 0x31;
const bit<8>  IOAM_INCREMENTAL_TRACE = 1;
const bit<8>  OPT_PADN = 1;

// Hop limit and node id (bit 0), ingress and egress ids (bit 1).
const bit<24> SUPPORTED_TRACE_TYPE = 0xc00000;
const bit<5>  NODE_WORDS = 2;

#define MAX_NODES 6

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

header hop_by_hop_t {
    bit<8> nextHdr;
    bit<8> hdrExtLen;
}

header ioam_option_t {
    bit<8> optType;
    bit<8> optDataLen;
    bit<8> reserved;
    bit<8> ioamType;
}

header ioam_trace_t {
    bit<16> namespaceId;
    bit<5>  nodeLen;
    bit<1>  overflow;
    bit<3>  flags;
    bit<7>  remainingLen;
    bit<24> traceType;
    bit<8>  reserved;
}

header node_data_t {
    bit<8>  hopLimit;
    bit<24> nodeId;
    bit<16> ingressId;
    bit<16> egressId;
}

header padn_t {
    bit<8> optType;
    bit<8> optDataLen;
}

struct headers_t {
    ethernet_t             ethernet;
    ipv6_t                 ipv6;
    hop_by_hop_t           hbh;
    ioam_option_t          ioam;
    ioam_trace_t           trace;
    node_data_t[MAX_NODES] nodes;
    padn_t                 padn;
}

struct metadata_t {
    bit<8> node_count;
    bool   trace_ok;
}

parser IoamTraceParser(packet_in pkt, inout headers_t hdr, inout metadata_t meta) {
    bit<8> left;

    state start {
        pkt.extract(hdr.ioam);
        transition select(hdr.ioam.ioamType, hdr.ioam.optDataLen) {
            (IOAM_INCREMENTAL_TRACE, 10 .. 255): parse_trace;
            default: accept;
        }
    }
    state parse_trace {
        pkt.extract(hdr.trace);
        left = hdr.ioam.optDataLen - 10;
        transition select(hdr.trace.nodeLen, hdr.trace.traceType) {
            (NODE_WORDS, SUPPORTED_TRACE_TYPE): next_node;
            default: accept;
        }
    }
    state next_node {
        transition select(left) {
            0: parse_padn;
            1 .. 7: accept;
            default: parse_node;
        }
    }
    state parse_node {
        pkt.extract(hdr.nodes.next);
        meta.node_count = meta.node_count + 1;
        left = left - 8;
        transition next_node;
    }
    // The option ends the header; the header's length must say so.
    state parse_padn {
        pkt.extract(hdr.padn);
        transition select(hdr.padn.optType, hdr.padn.optDataLen) {
            (OPT_PADN, 0): trace_ok;
            default: accept;
        }
    }
    state trace_ok {
        meta.trace_ok = (bit<16>) hdr.hbh.hdrExtLen * 8 + 8 == 2 + 2 + (bit<16>) hdr.ioam.optDataLen + 2;
        transition accept;
    }
}

parser IoamParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    IoamTraceParser() trace_parser;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.nextHdr) {
            NH_HOP_BY_HOP: parse_hbh;
            default: accept;
        }
    }
    state parse_hbh {
        pkt.extract(hdr.hbh);
        transition select(pkt.lookahead<bit<8>>()) {
            OPT_IOAM: parse_ioam;
            default: accept;
        }
    }
    state parse_ioam {
        trace_parser.apply(pkt, hdr, meta);
        transition accept;
    }
}

control IoamControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    // Cell 0: this node's id.
    Register<bit<32>, bit<1>>(1) node_config;
    Counter<bit<32>, bit<1>>(2, PNA_CounterType_t.PACKETS) traced;
    bit<16> egress_id;

    action route(PortId_t port, bit<16> interface_id) {
        send_to_port(port);
        egress_id = interface_id;
    }
    action to_host() {
        send_to_port((PortId_t) 0);
        egress_id = 0;
    }

    table routes {
        key = {
            hdr.ipv6.dstAddr : lpm;
        }
        actions = { route; to_host; }
        default_action = to_host();
        size = 1024;
    }

    action insert_node(bit<24> node_id) {
        hdr.nodes.push_front(1);
        hdr.nodes[0].setValid();
        hdr.nodes[0].hopLimit = hdr.ipv6.hopLimit;
        hdr.nodes[0].nodeId = node_id;
        hdr.nodes[0].ingressId = (bit<16>) (bit<32>) istd.input_port;
        hdr.nodes[0].egressId = egress_id;
        hdr.trace.remainingLen = hdr.trace.remainingLen - (bit<7>) NODE_WORDS;
        hdr.ioam.optDataLen = hdr.ioam.optDataLen + 8;
        hdr.hbh.hdrExtLen = hdr.hbh.hdrExtLen + 1;
        hdr.ipv6.payloadLen = hdr.ipv6.payloadLen + 8;
    }

    apply {
        if (!hdr.ipv6.isValid()) {
            send_to_port((PortId_t) 0);
            return;
        }
        if (hdr.ipv6.hopLimit <= 1) {
            send_to_port((PortId_t) 0);
            return;
        }
        routes.apply();
        // The hop limit the node data records is the one the packet leaves
        // with.
        hdr.ipv6.hopLimit = hdr.ipv6.hopLimit - 1;
        if (!meta.trace_ok || hdr.trace.overflow == 1) {
            return;
        }
        if (hdr.trace.remainingLen < (bit<7>) NODE_WORDS || meta.node_count == MAX_NODES) {
            hdr.trace.overflow = 1;
            traced.count(1);
        } else {
            insert_node(node_config.read(0)[23:0]);
            traced.count(0);
        }
    }
}

control IoamDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.hbh);
        pkt.emit(hdr.ioam);
        pkt.emit(hdr.trace);
        pkt.emit(hdr.nodes);
        pkt.emit(hdr.padn);
    }
}

PNA_NIC(IoamParser(), IoamControl(), IoamDeparser()) main;
