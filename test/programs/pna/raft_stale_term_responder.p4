// The NIC of a replica in a multi-group Raft cluster whose peers talk over
// UDP. Each group's current term is kept in a register (the host's Raft
// process writes it as it moves on, and the NIC raises it when a message
// brings a higher one). A deposed leader or an old candidate keeps sending
// with a term below the current one; the NIC answers those messages itself,
// as Raft says a replica must: an AppendEntries gets an AppendEntries reply
// with success false and the current term, a RequestVote a vote reply that
// does not grant the vote. Messages of the current term or later go to the
// vport of the host worker that runs the group; replies and messages of
// groups this replica is not in go to the host's default queue.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> RAFT_PORT = 7400;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
const bit<32> GROUPS = 4096;

enum bit<8> RaftType_t {
    REQUEST_VOTE   = 1,
    VOTE_REPLY     = 2,
    APPEND_ENTRIES = 3,
    APPEND_REPLY   = 4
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header raft_t {
    RaftType_t msgType;
    bit<8>     flags;      // bit 0 of a reply: success / vote granted
    bit<16>    group;
    bit<16>    sender;
    bit<16>    receiver;
    bit<64>    term;
}

// The first words of each request's body; a reply overwrites them (the
// rest of the body is sent back as it came, which the peer ignores).
header append_entries_t {
    bit<64> prevLogIndex;
    bit<64> prevLogTerm;
    bit<64> leaderCommit;
}

header request_vote_t {
    bit<64> lastLogIndex;
    bit<64> lastLogTerm;
}

header_union raft_body_t {
    append_entries_t append;
    request_vote_t   vote;
}

struct headers_t {
    ethernet_t  ethernet;
    ipv4_t      ipv4;
    udp_t       udp;
    raft_t      raft;
    raft_body_t body;
}

struct metadata_t {
    bit<16> me;
}

parser RaftParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            RAFT_PORT: parse_raft;
            default: accept;
        }
    }
    state parse_raft {
        pkt.extract(hdr.raft);
        transition select(hdr.raft.msgType) {
            RaftType_t.APPEND_ENTRIES: parse_append;
            RaftType_t.REQUEST_VOTE: parse_vote;
            default: accept;
        }
    }
    state parse_append {
        pkt.extract(hdr.body.append);
        transition accept;
    }
    state parse_vote {
        pkt.extract(hdr.body.vote);
        transition accept;
    }
}

// Turns a request of a stale term into the refusal the sender expects:
// the reply type is fixed per instance.
control StaleReply(inout headers_t hdr, in bit<64> current_term, in PortId_t port)(RaftType_t reply_type) {
    action refuse() {
        hdr.raft.msgType = reply_type;
        hdr.raft.flags = 0;
        bit<16> peer = hdr.raft.sender;
        hdr.raft.sender = hdr.raft.receiver;
        hdr.raft.receiver = peer;
        hdr.raft.term = current_term;
        bit<32> a = hdr.ipv4.srcAddr;
        hdr.ipv4.srcAddr = hdr.ipv4.dstAddr;
        hdr.ipv4.dstAddr = a;
        hdr.ipv4.ttl = 64;
        bit<16> p = hdr.udp.srcPort;
        hdr.udp.srcPort = hdr.udp.dstPort;
        hdr.udp.dstPort = p;
        // The message changed, and a zero checksum means none over IPv4.
        hdr.udp.checksum = 0;
        bit<48> m = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = m;
        send_to_port(port);
    }
    apply {
        refuse();
    }
}

control RaftControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<64>, bit<12>>(GROUPS) current_term;
    StaleReply(RaftType_t.APPEND_REPLY) append_refusal;
    StaleReply(RaftType_t.VOTE_REPLY) vote_refusal;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) group_traffic;

    bit<12> slot = 0;

    action member(bit<12> idx, bit<16> me, PortId_t worker) {
        slot = idx;
        meta.me = me;
        send_to_port(worker);
    }
    action not_member() {
        send_to_port(HOST_VPORT);
    }
    table groups {
        key = { hdr.raft.group : exact @name("group"); }
        actions = { member; not_member; }
        const default_action = not_member();
        pna_direct_counter = group_traffic;
        size = GROUPS;
    }

    apply {
        if (!hdr.raft.isValid()) {
            send_to_port(istd.input_port == HOST_VPORT ? (PortId_t)32w0 : HOST_VPORT);
            return;
        }
        if (groups.apply().miss || hdr.raft.receiver != meta.me) {
            send_to_port(HOST_VPORT);
            return;
        }
        bit<64> term = current_term.read(slot);
        if (hdr.raft.term > term) {
            current_term.write(slot, hdr.raft.term);
        } else if (hdr.raft.term < term) {
            if (hdr.body.append.isValid()) {
                append_refusal.apply(hdr, term, istd.input_port);
            } else if (hdr.body.vote.isValid()) {
                vote_refusal.apply(hdr, term, istd.input_port);
            }
        }
    }
}

control RaftDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;
    apply {
        ip_sum.clear();
        ip_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.totalLen,
                     hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                     hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ip_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.raft);
        pkt.emit(hdr.body);
    }
}

PNA_NIC(RaftParser(), RaftControl(), RaftDeparser()) main;
