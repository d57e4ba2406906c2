// Front end of a 5G core's signalling gateway on the PNA NIC. The gNBs
// talk NGAP to the AMFs over SCTP (over IPv4 or IPv6, a header union);
// the NIC reads the packet's chunks in order, skipping the control chunks
// it has no use for (their value is variable-length) up to the first DATA
// chunk, and steers that DATA chunk by its payload protocol identifier:
// the identifiers the controller lists as NGAP (a value set) go to one of
// the AMF worker vports, picked by a hash of the association (addresses,
// ports and verification tag) so that one association stays on one worker;
// stream 0 (the non-UE-associated procedures: NG setup, paging) goes to the
// worker the controller names. Other signalling (S1AP, X2AP, ...) is
// steered by a table with fixed entries. An ABORT chunk from a peer the
// controller does not list is dropped, as is a packet whose chunks run
// past the stack. Counts per verdict.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_SCTP = 132;
const bit<16> NGAP_PORT = 38412;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
const bit<32> AMF_WORKERS = 4;
const bit<32> AMF_WORKER_BASE = 0x200;
#define CHUNKS 4

// The chunk types the gateway looks at.
enum bit<8> ChunkType_t {
    DATA      = 0,
    INIT      = 1,
    SACK      = 3,
    HEARTBEAT = 4,
    ABORT     = 6,
    SHUTDOWN  = 7
}

enum bit<8> Verdict_t {
    NGAP_UE      = 0,
    NGAP_COMMON  = 1,
    OTHER_SIGNAL = 2,
    TO_HOST      = 3,
    DROPPED      = 4
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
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

header_union ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

header sctp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> verificationTag;
    bit<32> checksum;
}

// A control chunk the gateway passes over: its header and its value,
// padded to four bytes.
header sctp_skipped_chunk_t {
    bit<8>       chunkType;
    bit<8>       flags;
    bit<16>      length;
    varbit<4096> value;
}

header sctp_data_t {
    bit<8>  chunkType;
    bit<8>  flags;
    bit<16> length;
    bit<32> tsn;
    bit<16> streamId;
    bit<16> streamSeq;
    bit<32> ppid;
}

struct headers_t {
    ethernet_t                   ethernet;
    ip_t                         ip;
    sctp_t                       sctp;
    sctp_skipped_chunk_t[CHUNKS] skipped;
    sctp_data_t                  data;
}

struct metadata_t {
    bool      abort_seen;
    bool      is_ngap;
    bit<128>  peer;
    Verdict_t verdict;
}

// The value of a chunk of the given length, in bits, padded to a whole
// number of 32-bit words.
bit<32> padded_value_bits(in bit<16> length) {
    return (((bit<32>)length + 3) & ~32w3) * 8 - 32;
}

parser SctpChunks(packet_in pkt, inout headers_t hdr, inout metadata_t meta)(bit<16> min_chunk) {
    value_set<bit<32>>(8) ngap_ppids;

    state start {
        transition select(pkt.lookahead<bit<8>>()) {
            ChunkType_t.DATA: parse_data;
            default: parse_skipped;
        }
    }
    state parse_skipped {
        bit<16> length = pkt.lookahead<bit<32>>()[15:0];
        verify(length >= min_chunk, error.HeaderTooShort);
        pkt.extract(hdr.skipped.next, padded_value_bits(length));
        meta.abort_seen = meta.abort_seen || hdr.skipped.last.chunkType == ChunkType_t.ABORT;
        transition start;
    }
    state parse_data {
        pkt.extract(hdr.data);
        transition select(hdr.data.ppid) {
            ngap_ppids: ngap;
            default: accept;
        }
    }
    state ngap {
        meta.is_ngap = true;
        transition accept;
    }
}

parser GatewayParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                     in pna_main_parser_input_metadata_t istd) {
    SctpChunks(4) chunks;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ip.v4);
        meta.peer = (bit<128>)hdr.ip.v4.srcAddr;
        transition select(hdr.ip.v4.ihl, hdr.ip.v4.fragOffset, hdr.ip.v4.protocol) {
            (5, 0, PROTO_SCTP): parse_sctp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ip.v6);
        meta.peer = hdr.ip.v6.srcAddr;
        transition select(hdr.ip.v6.nextHdr) {
            PROTO_SCTP: parse_sctp;
            default: accept;
        }
    }
    state parse_sctp {
        pkt.extract(hdr.sctp);
        chunks.apply(pkt, hdr, meta);
        transition accept;
    }
}

control GatewayControl(inout headers_t hdr, inout metadata_t meta,
                       in pna_main_input_metadata_t istd,
                       inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, Verdict_t>(8, PNA_CounterType_t.PACKETS_AND_BYTES) verdicts;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) association_hash;

    action drop() {
        meta.verdict = Verdict_t.DROPPED;
        drop_packet();
    }
    action to_host() {
        meta.verdict = Verdict_t.TO_HOST;
        send_to_port(HOST_VPORT);
    }
    action to_vport(PortId_t vport) {
        meta.verdict = Verdict_t.OTHER_SIGNAL;
        send_to_port(vport);
    }

    action known_peer() { }
    table peers {
        key = { meta.peer : exact @name("peer"); }
        actions = { known_peer; @defaultonly drop; }
        const default_action = drop();
        size = 1024;
    }

    action common_worker(PortId_t vport) {
        meta.verdict = Verdict_t.NGAP_COMMON;
        send_to_port(vport);
    }
    table ngap_common {
        key = { hdr.sctp.dstPort : exact @name("port"); }
        actions = { common_worker; to_host; }
        default_action = to_host();
        size = 16;
    }

    // S1AP (18), X2AP (27), XwAP (43) and the rest, by identifier and the
    // stream they come on.
    table other_signalling {
        key = {
            hdr.data.ppid     : exact @name("ppid");
            hdr.data.streamId : ternary @name("stream");
        }
        actions = { to_vport; to_host; drop; }
        const entries = {
            (18, 0 &&& 0xffff) : to_vport((PortId_t)32w0x300);
            (18, _)            : to_vport((PortId_t)32w0x301);
            (27, _)            : to_vport((PortId_t)32w0x302);
            (43, _)            : to_vport((PortId_t)32w0x303);
            (0, _)             : drop();
        }
        const default_action = to_host();
        size = 16;
    }

    apply {
        meta.verdict = Verdict_t.TO_HOST;
        // A packet ends without a DATA chunk as a parser error: the chunks
        // before the end still count.
        if (!hdr.sctp.isValid()) {
            to_host();
        } else if (istd.parser_error == error.StackOutOfBounds) {
            drop();
        } else if (meta.abort_seen && peers.apply().miss) {
            // drop() ran as the table's default.
        } else if (istd.parser_error != error.NoError || !hdr.data.isValid()) {
            to_host();
        } else if (meta.is_ngap && (hdr.sctp.dstPort == NGAP_PORT || hdr.sctp.srcPort == NGAP_PORT)) {
            if (hdr.data.streamId == 0) {
                ngap_common.apply();
            } else {
                bit<32> worker;
                if (hdr.ip.v4.isValid()) {
                    worker = association_hash.get_hash(AMF_WORKER_BASE,
                        { hdr.ip.v4.srcAddr, hdr.ip.v4.dstAddr, hdr.sctp.srcPort,
                          hdr.sctp.dstPort, hdr.sctp.verificationTag }, AMF_WORKERS);
                } else {
                    worker = association_hash.get_hash(AMF_WORKER_BASE,
                        { hdr.ip.v6.srcAddr, hdr.ip.v6.dstAddr, hdr.sctp.srcPort,
                          hdr.sctp.dstPort, hdr.sctp.verificationTag }, AMF_WORKERS);
                }
                meta.verdict = Verdict_t.NGAP_UE;
                send_to_port((PortId_t)worker);
            }
        } else {
            other_signalling.apply();
        }
        verdicts.count(meta.verdict);
    }
}

control GatewayDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                        in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ip);
        pkt.emit(hdr.sctp);
        pkt.emit(hdr.skipped);
        pkt.emit(hdr.data);
    }
}

PNA_NIC(GatewayParser(), GatewayControl(), GatewayDeparser()) main;
