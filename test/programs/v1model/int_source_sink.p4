// An in-band network telemetry edge on a v1model switch. On ports facing
// hosts the switch is the INT source: watched UDP and TCP flows get an INT
// shim and a first hop record inserted after their L4 header. On ports
// facing the fabric, packets with INT are the sink's: the hop records are
// read off, a clone goes to the collector session (cut down to its
// headers), and the original leaves without the INT bytes. Transit packets
// get one more hop record pushed. Each flow keeps a sequence number in a
// register, the flow is named by a hash of its five-tuple, and the
// checksums of IPv4 are checked on the way in and rewritten on the way out.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETH_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
// The DSCP value that says "an INT shim follows the L4 header".
const bit<6>  INT_DSCP = 0x17;
const bit<32> COLLECTOR_SESSION = 250;
const bit<32> REPORT_BYTES = 128;
const bit<8>  MAX_HOPS = 4;

// The instance_type of an ingress clone on this target.
const bit<32> PKT_INGRESS_CLONE = 1;

typedef bit<48> mac_t;
typedef bit<32> ip4_t;
typedef bit<9>  port_t;

enum bit<2> IntRole {
    NONE    = 0,
    SOURCE  = 1,
    TRANSIT = 2,
    SINK    = 3
}

header ethernet_h {
    mac_t   dst;
    mac_t   src;
    bit<16> ether_type;
}

header ipv4_h {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
    bit<16> total_len;
    bit<16> id;
    bit<3>  flags;
    bit<13> frag;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> checksum;
    ip4_t   src;
    ip4_t   dst;
}

header tcp_h {
    bit<16> sport;
    bit<16> dport;
    bit<32> seq;
    bit<32> ack;
    bit<4>  data_offset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgent;
}

header udp_h {
    bit<16> sport;
    bit<16> dport;
    bit<16> len;
    bit<16> checksum;
}

header_union l4_u {
    tcp_h tcp;
    udp_h udp;
}

// The shim says how many hop records follow, and their length in 4-byte
// words (three per record).
header int_shim_h {
    bit<8>  kind;
    bit<8>  hops;
    bit<8>  len_words;
    bit<6>  orig_dscp;
    bit<2>  rsvd2;
}

header int_hop_h {
    bit<32> switch_id;
    bit<16> in_port;
    bit<16> out_port;
    bit<32> hop_latency;
}

struct headers {
    ethernet_h   ethernet;
    ipv4_h       ipv4;
    l4_u         l4;
    int_shim_h   shim;
    int_hop_h[4] hops;
}

struct metadata {
    IntRole role;
    bit<32> switch_id;
    bit<16> flow_id;
    bit<8>  hop_count;
    @field_list(1)
    bit<16> report_flow;
    @field_list(1)
    bit<8>  report_hops;
    bit<32> flow_seq;
    bool    strip;
}

// Reads the hop records the shim announces; each record is three words.
parser HopParser(packet_in pkt, inout headers hdr, inout metadata meta) {
    state start {
        transition select(meta.hop_count) {
            0: accept;
            default: next_hop;
        }
    }
    state next_hop {
        pkt.extract(hdr.hops.next);
        meta.hop_count = meta.hop_count - 1;
        transition select(meta.hop_count) {
            0: accept;
            default: next_hop;
        }
    }
}

parser IntParser(packet_in pkt, out headers hdr, inout metadata meta,
                 inout standard_metadata_t standard_metadata) {
    HopParser() hop_parser;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.ether_type) {
            ETH_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.ihl == 5, error.NoMatch);
        transition select(hdr.ipv4.protocol) {
            PROTO_TCP: parse_tcp;
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.l4.tcp);
        transition select(hdr.ipv4.dscp) {
            INT_DSCP: parse_shim;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.l4.udp);
        transition select(hdr.ipv4.dscp) {
            INT_DSCP: parse_shim;
            default: accept;
        }
    }
    state parse_shim {
        pkt.extract(hdr.shim);
        meta.hop_count = hdr.shim.hops;
        hop_parser.apply(pkt, hdr, meta);
        transition accept;
    }
}

control IntVerify(inout headers hdr, inout metadata meta) {
    apply {
        verify_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
              hdr.ipv4.total_len, hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag,
              hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

// Fills one hop record; the role decides where it goes.
control HopWriter(inout int_hop_h hop, in bit<32> switch_id,
                  in standard_metadata_t sm) {
    apply {
        hop.setValid();
        hop.switch_id = switch_id;
        hop.in_port = (bit<16>) sm.ingress_port;
        hop.out_port = (bit<16>) sm.egress_port;
        hop.hop_latency = (bit<32>) (sm.egress_global_timestamp -
                                     sm.ingress_global_timestamp);
    }
}

control IntIngress(inout headers hdr, inout metadata meta,
                   inout standard_metadata_t standard_metadata) {
    register<bit<32>, bit<16>>(65536) flow_seq;
    counter<bit<16>>(65536, CounterType.packets_and_bytes) flow_packets;
    direct_counter(CounterType.packets) route_hits;

    bit<16> sport = 0;
    bit<16> dport = 0;

    action drop() {
        mark_to_drop(standard_metadata);
    }
    action route(port_t port, mac_t next_mac) {
        standard_metadata.egress_spec = port;
        hdr.ethernet.src = hdr.ethernet.dst;
        hdr.ethernet.dst = next_mac;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
    }
    table ipv4_route {
        key = { hdr.ipv4.dst : lpm; }
        actions = { route; drop; }
        default_action = drop();
        counters = route_hits;
        size = 4096;
    }

    action become_source(bit<32> switch_id) {
        meta.role = IntRole.SOURCE;
        meta.switch_id = switch_id;
    }
    action become_transit(bit<32> switch_id) {
        meta.role = IntRole.TRANSIT;
        meta.switch_id = switch_id;
    }
    action become_sink(bit<32> switch_id) {
        meta.role = IntRole.SINK;
        meta.switch_id = switch_id;
    }
    // Source only for watched flows: the port and the L4 port ranges.
    table int_role {
        key = {
            standard_metadata.ingress_port : exact;
            hdr.shim.isValid()             : exact;
            dport                          : range;
        }
        actions = { become_source; become_transit; become_sink; NoAction; }
        default_action = NoAction();
        size = 256;
    }

    apply {
        if (standard_metadata.checksum_error == 1 ||
            standard_metadata.parser_error != error.NoError) {
            drop();
            exit;
        }
        if (!hdr.ipv4.isValid()) {
            drop();
            exit;
        }
        if (hdr.l4.tcp.isValid()) {
            sport = hdr.l4.tcp.sport;
            dport = hdr.l4.tcp.dport;
        } else if (hdr.l4.udp.isValid()) {
            sport = hdr.l4.udp.sport;
            dport = hdr.l4.udp.dport;
        }
        hash(meta.flow_id, HashAlgorithm.crc16, 16w0,
             { hdr.ipv4.src, hdr.ipv4.dst, hdr.ipv4.protocol, sport, dport },
             32w65536);
        flow_packets.count(meta.flow_id);

        switch (ipv4_route.apply().action_run) {
            drop: { exit; }
            default: {}
        }
        switch (int_role.apply().action_run) {
            become_source: {
                flow_seq.read(meta.flow_seq, meta.flow_id);
                flow_seq.write(meta.flow_id, meta.flow_seq + 1);
            }
            become_sink: {
                meta.report_flow = meta.flow_id;
                meta.report_hops = hdr.shim.hops;
                clone_preserving_field_list(CloneType.I2E, COLLECTOR_SESSION, 1);
                meta.strip = true;
            }
            default: {}
        }
    }
}

// Length of the INT bytes: the shim and three words per record.
bit<16> int_bytes(in bit<8> len_words) {
    return 4 + ((bit<16>) len_words << 2);
}

control IntEgress(inout headers hdr, inout metadata meta,
                  inout standard_metadata_t standard_metadata) {
    HopWriter() writer;

    action insert_shim() {
        hdr.shim.setValid();
        hdr.shim.kind = 1;
        hdr.shim.hops = 0;
        hdr.shim.len_words = 0;
        hdr.shim.orig_dscp = hdr.ipv4.dscp;
        hdr.shim.rsvd2 = 0;
        hdr.ipv4.dscp = INT_DSCP;
    }
    action fix_lengths(in bit<16> grow) {
        hdr.ipv4.total_len = hdr.ipv4.total_len + grow;
        if (hdr.l4.udp.isValid()) {
            hdr.l4.udp.len = hdr.l4.udp.len + grow;
            // The UDP checksum is not recomputed here: zero means none.
            hdr.l4.udp.checksum = 0;
        }
    }

    apply {
        if (standard_metadata.instance_type == PKT_INGRESS_CLONE) {
            // The report: the headers the collector reads, nothing more.
            truncate(REPORT_BYTES);
            hdr.ipv4.dscp = 0;
            exit;
        }
        if (meta.role == IntRole.SOURCE) {
            insert_shim();
            hdr.hops.push_front(1);
            writer.apply(hdr.hops[0], meta.switch_id, standard_metadata);
            hdr.shim.hops = 1;
            hdr.shim.len_words = 3;
            fix_lengths(int_bytes(3));
        } else if (meta.role == IntRole.TRANSIT && hdr.shim.isValid()) {
            if (hdr.shim.hops < MAX_HOPS) {
                hdr.hops.push_front(1);
                writer.apply(hdr.hops[0], meta.switch_id, standard_metadata);
                hdr.shim.hops = hdr.shim.hops + 1;
                hdr.shim.len_words = hdr.shim.len_words + 3;
                fix_lengths(12);
            }
        } else if (meta.strip && hdr.shim.isValid()) {
            bit<16> shrink = int_bytes(hdr.shim.len_words);
            hdr.ipv4.dscp = hdr.shim.orig_dscp;
            hdr.ipv4.total_len = hdr.ipv4.total_len - shrink;
            if (hdr.l4.udp.isValid()) {
                hdr.l4.udp.len = hdr.l4.udp.len - shrink;
                hdr.l4.udp.checksum = 0;
            }
            hdr.shim.setInvalid();
            hdr.hops[0].setInvalid();
            hdr.hops[1].setInvalid();
            hdr.hops[2].setInvalid();
            hdr.hops[3].setInvalid();
        }
    }
}

control IntCompute(inout headers hdr, inout metadata meta) {
    apply {
        update_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
              hdr.ipv4.total_len, hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag,
              hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

control IntDeparser(packet_out pkt, in headers hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.l4);
        pkt.emit(hdr.shim);
        pkt.emit(hdr.hops);
    }
}

V1Switch(IntParser(), IntVerify(), IntIngress(), IntEgress(), IntCompute(),
         IntDeparser()) main;
