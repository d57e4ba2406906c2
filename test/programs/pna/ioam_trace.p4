// An in-situ OAM node for IPv6 on the PNA NIC. Traffic of a traced flow
// leaves the host with a hop-by-hop header holding one IOAM incremental
// trace option: the trace header (namespace, node-data length, flags,
// the room left, the trace type) and the node records, one per hop, newest
// first. The NIC is the encapsulating node for what the host sends (it
// inserts the header with its own record), a transit node for traced
// packets that pass through (it pushes its record in front of the others
// while there is room, and sets the overflow flag when there is none), and
// the decapsulating node at the edge of the namespace (it takes the header
// off, lets a collector see a copy, and reflects probes back to their
// sender, the UDP checksum updated for the new port). Payload and header
// lengths follow every change.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  NH_HOPOPT = 0;
const bit<8>  NH_UDP = 17;
const bit<8>  OPT_IOAM = 0x31;
const bit<8>  OPT_PADN = 0x01;
const bit<8>  IOAM_INCREMENTAL = 1;
// One record of ours: hop limit and node id, interfaces, two time words.
const bit<5>  RECORD_WORDS = 4;
const bit<16> RECORD_BYTES = 16;
// Option data before the records: reserved and type, the trace header.
const bit<8>  OPT_FIXED = 10;
// The trace type bits we fill: node id, interfaces, seconds, subseconds.
const bit<24> TRACE_KNOWN = 24w0xf00000;
#define MAX_RECORDS 6
const bit<16> PROBE_PORT = 0x3039;
const MirrorSlotId_t EXPORT_SLOT = (MirrorSlotId_t) 8w2;

error {
    NotIncrementalTrace,
    BadRecordLength,
    BadOptionLength
}

enum bit<2> role_t {
    NONE    = 0,
    ENCAP   = 1,
    TRANSIT = 2,
    DECAP   = 3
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

header hbh_t {
    bit<8> nextHdr;
    bit<8> hdrExtLen;
}

header ioam_opt_t {
    bit<8> optType;
    bit<8> optLen;
    bit<8> reserved;
    bit<8> ioamType;
}

header trace_hdr_t {
    bit<16> namespaceId;
    bit<5>  nodeLen;
    bit<1>  overflow;
    bit<1>  loopback;
    bit<1>  active;
    bit<1>  flagRsvd;
    bit<7>  remainingLen;
    bit<24> traceType;
    bit<8>  reserved;
}

header trace_rec_t {
    bit<8>  hopLimit;
    bit<24> nodeId;
    bit<16> ingressIf;
    bit<16> egressIf;
    bit<32> tsSeconds;
    bit<32> tsSubseconds;
}

// Pads the hop-by-hop header to a whole number of eight-byte units.
header padn_t {
    bit<8> optType;
    bit<8> optLen;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t              ethernet;
    ipv6_t                  ipv6;
    hbh_t                   hbh;
    ioam_opt_t              ioam;
    trace_hdr_t             trace;
    trace_rec_t[MAX_RECORDS] rec;
    padn_t                  pad;
    udp_t                   udp;
}

struct meta_t {
    bit<8>  records_left;
    role_t  role;
    bit<24> node_id;
    bit<16> if_id;
    bit<7>  budget;
    bit<16> new_port;
    bit<16> old_port;
}

parser IoamParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                  in pna_main_parser_input_metadata_t istd) {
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
            NH_HOPOPT: parse_hbh;
            NH_UDP: parse_udp;
            default: accept;
        }
    }
    // Only a hop-by-hop header that starts with our trace option is ours;
    // any other one is left alone.
    state parse_hbh {
        transition select(pkt.lookahead<bit<48>>()[31:0]) {
            OPT_IOAM ++ 8w0 ++ 8w0 ++ IOAM_INCREMENTAL &&& 32w0xff00ffff: parse_trace;
            default: accept;
        }
    }
    state parse_trace {
        pkt.extract(hdr.hbh);
        pkt.extract(hdr.ioam);
        pkt.extract(hdr.trace);
        verify(hdr.trace.nodeLen == RECORD_WORDS, error.BadRecordLength);
        bit<8> data = hdr.ioam.optLen - OPT_FIXED;
        verify(hdr.ioam.optLen >= OPT_FIXED && data[3:0] == 0, error.BadOptionLength);
        meta.records_left = data >> 4;
        transition select(meta.records_left) {
            0: parse_pad;
            default: parse_record;
        }
    }
    state parse_record {
        pkt.extract(hdr.rec.next);
        meta.records_left = meta.records_left - 1;
        transition select(meta.records_left) {
            0: parse_pad;
            default: parse_record;
        }
    }
    state parse_pad {
        pkt.extract(hdr.pad);
        transition select(hdr.hbh.nextHdr) {
            NH_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition accept;
    }
}

// This node's record: the time in coarse seconds (units of 2^20 us) and
// the rest of the microseconds as a fraction.
void fill_record(inout trace_rec_t rec, in bit<8> hop_limit, in bit<24> node,
                 in bit<16> ingress, in bit<16> egress, in bit<64> now) {
    rec.setValid();
    rec.hopLimit = hop_limit;
    rec.nodeId = node;
    rec.ingressIf = ingress;
    rec.egressIf = egress;
    rec.tsSeconds = now[51:20];
    rec.tsSubseconds = now[19:0] ++ 12w0;
}

control IoamControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<2>>(4, PNA_CounterType_t.PACKETS_AND_BYTES) per_role;
    Counter<bit<32>, bit<16>>(65536, PNA_CounterType_t.PACKETS) overflowed;

    bit<16> namespace_id = 0;
    bit<16> probe_reply_port = 0;
    MirrorSessionId_t collector = (MirrorSessionId_t) 16w0;

    action identity(bit<32> node, bit<16> if_id) {
        meta.node_id = node[23:0];
        meta.if_id = if_id;
    }
    table node_identity {
        key = { istd.input_port : exact @name("port"); }
        actions = { identity; }
        default_action = identity(32w0, 16w0);
        size = 64;
    }

    // What the host sends to a traced prefix gets a trace.
    action start_trace(bit<16> ns, bit<7> budget) {
        meta.role = role_t.ENCAP;
        namespace_id = ns;
        meta.budget = budget;
    }
    table encap_flows {
        key = {
            hdr.ipv6.dstAddr   : lpm @name("dst");
        }
        actions = { start_trace; NoAction; }
        default_action = NoAction();
        size = 1024;
    }

    action transit() {
        meta.role = role_t.TRANSIT;
    }
    action decap(MirrorSessionId_t session, bit<16> reply_port) {
        meta.role = role_t.DECAP;
        collector = session;
        probe_reply_port = reply_port;
    }
    table namespaces {
        key = { hdr.trace.namespaceId : exact @name("ns"); }
        actions = { transit; decap; NoAction; }
        default_action = NoAction();
        size = 256;
    }

    action insert_trace() {
        hdr.hbh.setValid();
        hdr.hbh.nextHdr = hdr.ipv6.nextHdr;
        hdr.hbh.hdrExtLen = 3;
        hdr.ioam.setValid();
        hdr.ioam.optType = OPT_IOAM;
        hdr.ioam.optLen = OPT_FIXED + (bit<8>) RECORD_BYTES;
        hdr.ioam.reserved = 0;
        hdr.ioam.ioamType = IOAM_INCREMENTAL;
        hdr.trace.setValid();
        hdr.trace.namespaceId = namespace_id;
        hdr.trace.nodeLen = RECORD_WORDS;
        hdr.trace.overflow = 0;
        hdr.trace.loopback = 0;
        hdr.trace.active = 0;
        hdr.trace.flagRsvd = 0;
        hdr.trace.remainingLen = meta.budget |-| (bit<7>) RECORD_WORDS;
        hdr.trace.traceType = TRACE_KNOWN;
        hdr.trace.reserved = 0;
        fill_record(hdr.rec[0], hdr.ipv6.hopLimit, meta.node_id, meta.if_id,
                    16w0, (bit<64>) istd.timestamp);
        hdr.pad.setValid();
        hdr.pad.optType = OPT_PADN;
        hdr.pad.optLen = 0;
        hdr.ipv6.nextHdr = NH_HOPOPT;
        hdr.ipv6.payloadLen = hdr.ipv6.payloadLen + 32;
    }

    action push_record() {
        hdr.rec.push_front(1);
        fill_record(hdr.rec[0], hdr.ipv6.hopLimit, meta.node_id, meta.if_id,
                    meta.if_id, (bit<64>) istd.timestamp);
        hdr.trace.remainingLen = hdr.trace.remainingLen - (bit<7>) RECORD_WORDS;
        hdr.ioam.optLen = hdr.ioam.optLen + (bit<8>) RECORD_BYTES;
        hdr.hbh.hdrExtLen = hdr.hbh.hdrExtLen + 2;
        hdr.ipv6.payloadLen = hdr.ipv6.payloadLen + RECORD_BYTES;
    }

    action strip_trace() {
        bit<16> hbh_bytes = ((bit<16>) hdr.hbh.hdrExtLen + 1) << 3;
        hdr.ipv6.nextHdr = hdr.hbh.nextHdr;
        hdr.ipv6.payloadLen = hdr.ipv6.payloadLen - hbh_bytes;
        hdr.hbh.setInvalid();
        hdr.ioam.setInvalid();
        hdr.trace.setInvalid();
        hdr.rec[0].setInvalid();
        hdr.rec[1].setInvalid();
        hdr.rec[2].setInvalid();
        hdr.rec[3].setInvalid();
        hdr.rec[4].setInvalid();
        hdr.rec[5].setInvalid();
        hdr.pad.setInvalid();
    }

    // Swaps the addresses and moves the probe to the reply port; the
    // deparser then mends the UDP checksum for the port (the swap leaves
    // the pseudo-header sum as it was).
    action reflect_probe() {
        bit<128> peer = hdr.ipv6.srcAddr;
        hdr.ipv6.srcAddr = hdr.ipv6.dstAddr;
        hdr.ipv6.dstAddr = peer;
        meta.old_port = hdr.udp.dstPort;
        meta.new_port = probe_reply_port;
        hdr.udp.dstPort = probe_reply_port;
        send_to_port(istd.input_port);
    }

    apply {
        if (!hdr.ipv6.isValid() || istd.parser_error != error.NoError) {
            exit;
        }
        node_identity.apply();
        if (hdr.trace.isValid()) {
            namespaces.apply();
        } else if (!hdr.hbh.isValid()) {
            encap_flows.apply();
        }
        per_role.count((bit<2>) meta.role);

        if (meta.role == role_t.ENCAP) {
            insert_trace();
        } else if (meta.role == role_t.TRANSIT) {
            // Our record fits if the sender left room for it and the
            // stack still has a free slot.
            if (hdr.trace.remainingLen >= (bit<7>) RECORD_WORDS
                    && !hdr.rec[MAX_RECORDS - 1].isValid()) {
                push_record();
            } else {
                hdr.trace.overflow = 1;
                overflowed.count(hdr.trace.namespaceId);
            }
        } else if (meta.role == role_t.DECAP) {
            mirror_packet(EXPORT_SLOT, collector);
            strip_trace();
            if (hdr.udp.isValid() && hdr.udp.dstPort == PROBE_PORT
                    && probe_reply_port != 0) {
                reflect_probe();
            }
        }
    }
}

control IoamDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() udp_ck;
    apply {
        // Without a reflection both ports are zero and the sum stays.
        udp_ck.clear();
        udp_ck.set_state(~hdr.udp.checksum);
        udp_ck.subtract(meta.old_port);
        udp_ck.add(meta.new_port);
        hdr.udp.checksum = udp_ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.hbh);
        pkt.emit(hdr.ioam);
        pkt.emit(hdr.trace);
        pkt.emit(hdr.rec);
        pkt.emit(hdr.pad);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(IoamParser(), IoamControl(), IoamDeparser()) main;
