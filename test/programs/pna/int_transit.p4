// In-band telemetry on the PNA NIC. UDP packets to the telemetry port carry
// a shim, a fixed telemetry header with an instruction bitmap, and the
// records of the hops before us. The NIC is a source, a transit hop or the
// sink, as a table on the flow says: a source adds the headers, a transit
// hop inserts its own record in front of the others (the record's fields
// follow the bitmap, the path latency adds up), and the sink takes the
// telemetry off again. Helper functions with in, out and inout parameters
// compute the record; the hop role, the payload kind and the DSCP classes
// are enums; lengths and counters saturate.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_TELEMETRY = 0x1ee7;
// A record is four words; the shim counts words, the fixed header is three.
const bit<8>  RECORD_WORDS = 4;
const bit<8>  FIXED_WORDS = 3;
const bit<8>  SHIM_WORDS = 1;
const bit<16> RECORD_BYTES = (bit<16>)RECORD_WORDS << 2;
const bit<8>  MAX_RECORDS = 4;
// The instruction bits we fill, highest first.
const bit<16> INSTR_NODE_ID = 16w1 << 15;
const bit<16> INSTR_PORTS   = 16w1 << 14;
const bit<16> INSTR_LATENCY = 16w1 << 13;
const bit<16> INSTR_QUEUE   = 16w1 << 12;
const bit<16> INSTR_KNOWN = INSTR_NODE_ID | INSTR_PORTS | INSTR_LATENCY | INSTR_QUEUE;

enum hop_role_t { SOURCE, TRANSIT, SINK }

// What the shim says follows the telemetry: only UDP payloads are ours.
enum bit<8> shim_kind_t {
    TCP = 1,
    UDP = 2,
    GRE = 3
}

enum bit<4> dscp_class_t {
    BEST_EFFORT = 0,
    ASSURED     = 1,
    EXPEDITED   = 5,
    CONTROL     = 7
}

error {
    TelemetryVersion,
    TooManyRecords
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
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

header shim_t {
    shim_kind_t kind;
    bit<8> reserved;
    bit<8> words;
    bit<8> dscp;
}

header telemetry_t {
    bit<4>  version;
    bit<2>  replicate;
    bit<1>  copy;
    bit<1>  exceeded;
    bit<8>  reserved;
    bit<8>  hopWords;
    bit<8>  remainingHops;
    bit<16> instructions;
    bit<16> domain;
    bit<32> pathLatency;
}

header record_t {
    bit<32> nodeId;
    bit<16> ingressPort;
    bit<16> egressPort;
    bit<32> latency;
    bit<32> queue;
}

struct headers_t {
    ethernet_t  ethernet;
    ipv4_t      ipv4;
    udp_t       udp;
    shim_t      shim;
    telemetry_t telemetry;
    record_t[4] records;
}

struct metadata_t {
    hop_role_t role;
    bit<32>    nodeId;
    bit<32>    arrival;
    bit<8>     recordsSeen;
    bool       insert;
    bit<16>    domain;
    bit<8>     hops;
}

parser IntParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.recordsSeen = 0;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.protocol, hdr.ipv4.ihl) {
            (PROTO_UDP, 5): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            PORT_TELEMETRY: parse_shim;
            default: accept;
        }
    }
    state parse_shim {
        pkt.extract(hdr.shim);
        transition select(hdr.shim.kind) {
            shim_kind_t.UDP: parse_telemetry;
            default: accept;
        }
    }
    state parse_telemetry {
        pkt.extract(hdr.telemetry);
        verify(hdr.telemetry.version == 2, error.TelemetryVersion);
        transition select(hdr.shim.words) {
            SHIM_WORDS + FIXED_WORDS: accept;
            default: parse_record;
        }
    }
    state parse_record {
        pkt.extract(hdr.records.next);
        meta.recordsSeen = meta.recordsSeen + 1;
        verify(meta.recordsSeen <= MAX_RECORDS, error.TooManyRecords);
        // The shim length counts every record; stop after the last one.
        transition select(meta.recordsSeen * RECORD_WORDS + (SHIM_WORDS + FIXED_WORDS) ==
                          hdr.shim.words) {
            true: accept;
            false: parse_record;
        }
    }
}

// The class a DSCP value belongs to; only some classes are measured.
dscp_class_t dscp_class(in bit<6> dscp, out bool measured) {
    measured = true;
    if (dscp == 46) {
        return dscp_class_t.EXPEDITED;
    }
    if (dscp[5:3] == 3w6 || dscp[5:3] == 3w7) {
        measured = false;
        return dscp_class_t.CONTROL;
    }
    if (dscp[5:3] != 0) {
        return dscp_class_t.ASSURED;
    }
    return dscp_class_t.BEST_EFFORT;
}

// Time since arrival, never below zero when the clock wrapped.
bit<32> elapsed(in bit<32> now, in bit<32> since) {
    int<32> delta = (int<32>)now - (int<32>)since;
    return delta < 0 ? 32w0 : (bit<32>)delta;
}

// Grows the lengths that cover the telemetry by one record.
void grow(inout shim_t shim, inout udp_t udp, inout ipv4_t ipv4) {
    shim.words = shim.words |+| RECORD_WORDS;
    udp.length = udp.length |+| RECORD_BYTES;
    ipv4.totalLen = ipv4.totalLen |+| RECORD_BYTES;
}

// Writes a field when the build asks for it: sources overwrite what the
// host put there, transit hops keep it.
control Stamp<T>(inout T field, in T value)(bool overwrite) {
    apply {
        if (overwrite) {
            field = value;
        }
    }
}

control IntControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Stamp<bit<16>>(true) stampDomain;
    Stamp<bit<8>>(true) stampHops;
    Stamp<bit<16>>(false) keepDomain;

    action set_role_source(bit<32> node, bit<16> domain, bit<8> hops) {
        meta.role = hop_role_t.SOURCE;
        meta.nodeId = node;
        hdr.shim.setValid();
        hdr.shim = { kind = shim_kind_t.UDP, reserved = 0, words = SHIM_WORDS + FIXED_WORDS,
                     dscp = (bit<8>)hdr.ipv4.dscp };
        hdr.telemetry.setValid();
        hdr.telemetry.version = 2;
        hdr.telemetry.replicate = 0;
        hdr.telemetry.copy = 0;
        hdr.telemetry.exceeded = 0;
        hdr.telemetry.reserved = 0;
        hdr.telemetry.hopWords = RECORD_WORDS;
        hdr.telemetry.remainingHops = hops;
        hdr.telemetry.instructions = INSTR_KNOWN;
        hdr.telemetry.pathLatency = 0;
        meta.domain = domain;
        meta.hops = hops;
        hdr.udp.length = hdr.udp.length |+| ((bit<16>)(SHIM_WORDS + FIXED_WORDS) << 2);
        hdr.ipv4.totalLen = hdr.ipv4.totalLen |+| ((bit<16>)(SHIM_WORDS + FIXED_WORDS) << 2);
        hdr.udp.dstPort = PORT_TELEMETRY;
    }
    action set_role_transit(bit<32> node) {
        meta.role = hop_role_t.TRANSIT;
        meta.nodeId = node;
    }
    action set_role_sink(bit<32> node, PortId_t collector) {
        meta.role = hop_role_t.SINK;
        meta.nodeId = node;
        send_to_port(collector);
    }
    @noWarn("unused")
    action not_measured() {
        meta.insert = false;
        exit;
    }
    table roles {
        key = {
            hdr.ipv4.dstAddr     : ternary @name("dst");
            hdr.telemetry.isValid() : exact @name("has_telemetry");
            hdr.udp.dstPort      : range @name("port");
        }
        actions = { set_role_source; set_role_transit; set_role_sink; not_measured; }
        const default_action = not_measured();
        size = 256;
    }

    // The record of this hop, field by field as the instructions ask.
    action fill_record(bit<32> queueDepth, bit<5> queueShift) {
        hdr.records.push_front(1);
        hdr.records[0].setValid();
        hdr.records[0].nodeId = (hdr.telemetry.instructions & INSTR_NODE_ID) != 0 ?
                                meta.nodeId : 32w0xffffffff;
        hdr.records[0].ingressPort = (bit<16>)(bit<32>)istd.input_port;
        hdr.records[0].egressPort = 0;
        hdr.records[0].latency = elapsed((bit<32>)(bit<64>)istd.timestamp, meta.arrival);
        // Depths are reported in units of 2^queueShift cells.
        hdr.records[0].queue = queueDepth >> queueShift;
        hdr.telemetry.remainingHops = hdr.telemetry.remainingHops |-| 1;
        hdr.telemetry.pathLatency = hdr.telemetry.pathLatency |+| hdr.records[0].latency;
        grow(hdr.shim, hdr.udp, hdr.ipv4);
    }
    table record_params {
        key = { hdr.telemetry.domain : exact @name("domain"); }
        actions = { fill_record; }
        default_action = fill_record(0, 0);
        size = 64;
    }

    @hidden
    action strip() {
        hdr.udp.length = hdr.udp.length |-| ((bit<16>)hdr.shim.words << 2);
        hdr.ipv4.totalLen = hdr.ipv4.totalLen |-| ((bit<16>)hdr.shim.words << 2);
        hdr.shim.setInvalid();
        hdr.telemetry.setInvalid();
        hdr.records.pop_front(4);
    }

    apply {
        if (!hdr.ipv4.isValid() || !hdr.udp.isValid()) {
            return;
        }
        meta.arrival = (bit<32>)(bit<64>)istd.timestamp;
        meta.insert = true;
        bool measured;
        dscp_class_t cls = dscp_class(hdr.ipv4.dscp, measured);
        if (!measured || cls == dscp_class_t.BEST_EFFORT) {
            return;
        }
        roles.apply();
        if (meta.role == hop_role_t.SINK) {
            if (hdr.shim.isValid() && hdr.telemetry.isValid()) {
                strip();
            }
        } else if (hdr.shim.isValid() && hdr.telemetry.isValid()) {
            switch (meta.role) {
                hop_role_t.SOURCE: {
                    stampDomain.apply(hdr.telemetry.domain, meta.domain);
                    stampHops.apply(hdr.telemetry.remainingHops, meta.hops);
                }
                hop_role_t.TRANSIT: {
                    keepDomain.apply(hdr.telemetry.domain, meta.domain);
                }
            }
            if (hdr.telemetry.remainingHops == 0) {
                hdr.telemetry.exceeded = 1;
            } else if (meta.recordsSeen < MAX_RECORDS) {
                record_params.apply();
            }
            // Instruction bits we do not know are reported back, not obeyed.
            switch (hdr.telemetry.instructions[11:8]) {
                0: { }
                1:
                2:
                4: {
                    hdr.shim.reserved = 1;
                }
                default: {
                    hdr.shim.reserved = 0xff;
                }
            }
        }
    }
}

control IntDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.shim);
        pkt.emit(hdr.telemetry);
        pkt.emit(hdr.records);
    }
}

PNA_NIC(IntParser(), IntControl(), IntDeparser()) main;
