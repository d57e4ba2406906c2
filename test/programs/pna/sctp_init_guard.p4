// An SCTP INIT guard in front of SCTP servers (signalling gateways, Diameter
// over SCTP) on the PNA NIC. A packet that carries an INIT chunk must have a
// verification tag of zero, a non-zero initiate tag and non-zero stream
// counts, and nothing bundled after the INIT (a bundled INIT is a known
// resource-exhaustion trick); any other chunk with a zero tag is refused,
// except an ABORT or SHUTDOWN COMPLETE with the T bit (the tag reflected).
// INITs to each protected server go through the server's meter; sources on
// a block list lose their INITs. Well-formed packets go to the server's
// queue, and each reason for a drop has its counter.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_SCTP = 132;

const bit<8> CHUNK_INIT = 1;
const bit<8> CHUNK_ABORT = 6;
const bit<8> CHUNK_SHUTDOWN_COMPLETE = 14;

typedef bit<8> Server_t;

enum bit<8> Verdict_t {
    PASS        = 0,
    BAD_TAG     = 1,
    BAD_INIT    = 2,
    BUNDLED     = 3,
    BLOCKED     = 4,
    OVER_RATE   = 5,
    NO_SERVER   = 6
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

header sctp_common_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> verificationTag;
    bit<32> checksum;
}

header chunk_t {
    bit<8>  type;
    bit<7>  flagsHigh;
    bit<1>  tBit;
    bit<16> length;
}

header init_t {
    bit<32> initiateTag;
    bit<32> rwnd;
    bit<16> outStreams;
    bit<16> inStreams;
    bit<32> initialTsn;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    sctp_common_t sctp;
    chunk_t       chunk;
    init_t        init;
}

struct metadata_t {
    Verdict_t verdict;
    Server_t  server;
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_SCTP): parse_sctp;
            default: accept;
        }
    }
    state parse_sctp {
        pkt.extract(hdr.sctp);
        pkt.extract(hdr.chunk);
        transition select(hdr.chunk.type) {
            CHUNK_INIT: parse_init;
            default: accept;
        }
    }
    state parse_init {
        pkt.extract(hdr.init);
        transition accept;
    }
}

// The checks of the INIT chunk itself; they need no state.
control InitChecks(in headers_t hdr, inout metadata_t meta) {
    apply {
        if (hdr.sctp.verificationTag != 0) {
            meta.verdict = Verdict_t.BAD_TAG;
        } else if (hdr.init.initiateTag == 0 || hdr.init.outStreams == 0 ||
                   hdr.init.inStreams == 0 || hdr.chunk.length < 20) {
            meta.verdict = Verdict_t.BAD_INIT;
        } else if (hdr.ipv4.totalLen - 32 > (hdr.chunk.length + 3) & 0xfffc) {
            // IPv4 and common headers take 32 bytes: more than the padded
            // INIT means another chunk follows it.
            meta.verdict = Verdict_t.BUNDLED;
        }
    }
}

control GuardControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Meter<Server_t>(256, PNA_MeterType_t.PACKETS) init_rate;
    Counter<bit<64>, Verdict_t>(8, PNA_CounterType_t.PACKETS_AND_BYTES) verdicts;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) blocked_hits;
    InitChecks() init_checks;

    action to_server(Server_t server, PortId_t queue) {
        meta.server = server;
        send_to_port(queue);
    }
    table servers {
        key = {
            hdr.ipv4.dstAddr : exact @name("server_addr");
            hdr.sctp.dstPort : exact @name("server_port");
        }
        actions = { to_server; NoAction; }
        default_action = NoAction();
        size = 256;
    }

    action block() {
        blocked_hits.count();
        meta.verdict = Verdict_t.BLOCKED;
    }
    table blocked_sources {
        key = { hdr.ipv4.srcAddr : lpm @name("source"); }
        actions = { block; NoAction; }
        default_action = NoAction();
        pna_direct_counter = blocked_hits;
        size = 1024;
    }

    apply {
        meta.verdict = Verdict_t.PASS;
        if (!hdr.chunk.isValid()) {
            // Not SCTP: not ours to judge.
            send_to_port((PortId_t)32w0);
            return;
        }
        if (!servers.apply().hit) {
            meta.verdict = Verdict_t.NO_SERVER;
        } else if (hdr.init.isValid()) {
            init_checks.apply(hdr, meta);
            if (meta.verdict == Verdict_t.PASS) {
                blocked_sources.apply();
            }
            if (meta.verdict == Verdict_t.PASS &&
                init_rate.execute(meta.server) == PNA_MeterColor_t.RED) {
                meta.verdict = Verdict_t.OVER_RATE;
            }
        } else if (hdr.sctp.verificationTag == 0) {
            if (!((hdr.chunk.type == CHUNK_ABORT ||
                   hdr.chunk.type == CHUNK_SHUTDOWN_COMPLETE) && hdr.chunk.tBit == 1)) {
                meta.verdict = Verdict_t.BAD_TAG;
            }
        }
        verdicts.count(meta.verdict);
        if (meta.verdict != Verdict_t.PASS) {
            drop_packet();
        }
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.sctp);
        pkt.emit(hdr.chunk);
        pkt.emit(hdr.init);
    }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
