// An SCTP multihoming classifier on the PNA NIC. SCTP packets are parsed
// down to their first chunk; INIT and INIT ACK chunks also have up to four
// of their address parameters parsed into a stack of header unions (IPv4
// address, IPv6 address, or any other parameter, kept as variable-length
// bytes). Association setup goes to the host's SCTP stack, with the number
// of addresses offered noted in the packet's DSCP for the stack's address
// learning. Other chunks are matched to their association by verification
// tag and port, and then to the path (the peer address) they came on: data
// on a known path is steered to the association's queue, and the time of
// the last packet on each path is kept in a register, so that the host can
// see which paths are alive. Packets of unknown associations or paths are
// counted and sent to the host's default queue.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_SCTP = 132;

const bit<8> CHUNK_DATA = 0;
const bit<8> CHUNK_INIT = 1;
const bit<8> CHUNK_INIT_ACK = 2;

const bit<16> PARAM_IPV4 = 5;
const bit<16> PARAM_IPV6 = 6;

#define MAX_PARAMS 4
#define PATHS 1024
typedef bit<10> Path_t;

const PortId_t HOST_QUEUE = (PortId_t) 32w0;

error {
    BadParameterLength
}

enum bit<3> Outcome_t {
    SETUP        = 0,
    DATA         = 1,
    CONTROL      = 2,
    NO_ASSOC     = 3,
    NO_PATH      = 4,
    NOT_SCTP     = 5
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

header sctp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> verificationTag;
    bit<32> checksum;
}

header chunk_t {
    bit<8>  type;
    bit<8>  flags;
    bit<16> length;
}

header init_t {
    bit<32> initiateTag;
    bit<32> rwnd;
    bit<16> outStreams;
    bit<16> inStreams;
    bit<32> initialTsn;
}

header ipv4_param_t {
    bit<16> type;
    bit<16> length;
    bit<32> addr;
}

header ipv6_param_t {
    bit<16>  type;
    bit<16>  length;
    bit<128> addr;
}

header other_param_t {
    bit<16>     type;
    bit<16>     length;
    varbit<256> value;
}

header_union param_t {
    ipv4_param_t  v4;
    ipv6_param_t  v6;
    other_param_t other;
}

struct headers_t {
    ethernet_t         ethernet;
    ipv4_t             ipv4;
    sctp_t             sctp;
    chunk_t            chunk;
    init_t             init;
    param_t[MAX_PARAMS] params;
}

struct metadata_t {
    bit<8>    params;
    bit<8>    addresses;
    bit<16>   left;
    bit<16>   assoc;
    Path_t    path;
    Outcome_t outcome;
}

// The address parameters of an INIT or INIT ACK, while the chunk has bytes
// left and the stack has room.
parser Params(packet_in pkt, inout headers_t hdr, inout metadata_t meta) {
    state start {
        meta.left = hdr.chunk.length - 20;
        transition more;
    }
    state more {
        transition select(meta.left, meta.params) {
            (0, _): accept;
            (_, MAX_PARAMS): accept;
            default: next;
        }
    }
    state next {
        bit<32> head = pkt.lookahead<bit<32>>();
        bit<16> length = head[15:0];
        verify(length >= 4 && length <= 36 && length[1:0] == 0, error.BadParameterLength);
        meta.params = meta.params + 1;
        meta.left = meta.left |-| length;
        transition select(head[31:16], length) {
            (PARAM_IPV4, 8): v4;
            (PARAM_IPV6, 20): v6;
            default: other;
        }
    }
    state v4 {
        pkt.extract(hdr.params.next.v4);
        meta.addresses = meta.addresses + 1;
        transition more;
    }
    state v6 {
        pkt.extract(hdr.params.next.v6);
        meta.addresses = meta.addresses + 1;
        transition more;
    }
    state other {
        bit<32> head = pkt.lookahead<bit<32>>();
        pkt.extract(hdr.params.next.other, (bit<32>)(head[15:0] - 4) << 3);
        transition more;
    }
}

parser SctpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    Params() params;

    state start {
        meta.params = 0;
        meta.addresses = 0;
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
            CHUNK_INIT_ACK: parse_init;
            default: accept;
        }
    }
    state parse_init {
        pkt.extract(hdr.init);
        params.apply(pkt, hdr, meta);
        transition accept;
    }
}

control SctpControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, Path_t>(PATHS) path_last_seen;
    Counter<bit<64>, Path_t>(PATHS, PNA_CounterType_t.PACKETS_AND_BYTES) path_traffic;
    Counter<bit<64>, Outcome_t>(8, PNA_CounterType_t.PACKETS) outcomes;

    action association(bit<16> assoc) {
        meta.assoc = assoc;
    }
    table associations {
        key = {
            hdr.sctp.verificationTag : exact @name("vtag");
            hdr.sctp.dstPort         : exact @name("local_port");
        }
        actions = { association; NoAction; }
        default_action = NoAction();
        size = 8192;
    }

    action on_path(Path_t path, PortId_t queue) {
        meta.path = path;
        send_to_port(queue);
    }
    table paths {
        key = {
            meta.assoc       : exact @name("assoc");
            hdr.ipv4.srcAddr : exact @name("peer_addr");
        }
        actions = { on_path; NoAction; }
        default_action = NoAction();
        size = PATHS;
    }

    apply {
        send_to_port(HOST_QUEUE);
        if (!hdr.chunk.isValid()) {
            meta.outcome = Outcome_t.NOT_SCTP;
        } else if (hdr.init.isValid()) {
            meta.outcome = Outcome_t.SETUP;
            // The stack learns the offered addresses; it reads their count
            // here, and restores the DSCP.
            hdr.ipv4.dscp = (bit<6>)meta.addresses;
        } else if (!associations.apply().hit) {
            meta.outcome = Outcome_t.NO_ASSOC;
        } else if (!paths.apply().hit) {
            meta.outcome = Outcome_t.NO_PATH;
        } else {
            path_last_seen.write(meta.path, (bit<32>)(bit<64>)istd.timestamp);
            path_traffic.count(meta.path);
            if (hdr.chunk.type == CHUNK_DATA) {
                meta.outcome = Outcome_t.DATA;
            } else {
                // Heartbeats, acknowledgements and aborts are the stack's,
                // whatever queue the path has.
                meta.outcome = Outcome_t.CONTROL;
                send_to_port(HOST_QUEUE);
            }
        }
        outcomes.count(meta.outcome);
    }
}

control SctpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.sctp);
        pkt.emit(hdr.chunk);
        pkt.emit(hdr.init);
        pkt.emit(hdr.params);
    }
}

PNA_NIC(SctpParser(), SctpControl(), SctpDeparser()) main;
