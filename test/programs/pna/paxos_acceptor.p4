// Runs the acceptor of a Paxos group on the NIC. Paxos messages travel in
// UDP to a well-known port. For each log instance the acceptor keeps, in
// registers, the highest round it promised, the round it last voted in and
// the value of that vote. A PREPARE of a higher round is promised (the reply
// carries the earlier vote); an ACCEPT at or above the promised round is
// voted for and the vote goes to the learners; anything older is refused
// with a NACK that names the promised round, so the proposer retries sooner.
// Replies go back out of the port the request came in on, with the
// addresses swapped. Messages that fail the parser's checks go to the CPU.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> PAXOS_PORT = 34952;
const bit<32> LOG_SLOTS = 4096;

error { BadPaxosVersion, BadIpHeader }

enum bit<8> MsgType_t {
    PREPARE = 1,
    PROMISE = 2,
    ACCEPT  = 3,
    VOTED   = 4,
    NACK    = 5
}

typedef bit<12> Slot_t;
type bit<16> Round_t;
typedef bit<16> AcceptorId_t;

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

header paxos_t {
    bit<4>       version;
    bit<4>       reserved;
    MsgType_t    msgType;
    bit<16>      instance;
    Round_t      round;
    Round_t      voteRound;
    AcceptorId_t acceptor;
    bit<64>      value;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    paxos_t    paxos;
}

struct vote_t {
    Round_t round;
    bit<64> value;
}

struct slot_state_t {
    Round_t promised;
    vote_t  vote;
}

struct metadata_t {
    Slot_t       slot;
    slot_state_t state;
    MsgType_t    reply;
    AcceptorId_t self;
    PortId_t     learners;
}

// True when round a is strictly newer than round b. Rounds wrap, so the
// signed distance decides.
bool newer(in Round_t a, in Round_t b) {
    int<16> d = (int<16>) ((bit<16>) a - (bit<16>) b);
    return d > 0;
}

void swap<T>(inout T a, inout T b) {
    T t = a;
    a = b;
    b = t;
}

// Folds the 16-bit instance number onto the register slots and reports
// whether the instance lies beyond the window the registers hold.
Slot_t slot_of(in bit<16> instance, out bool wrapped) {
    wrapped = instance[15:12] != 0;
    return instance[11:0];
}

parser PaxosParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        verify(hdr.ipv4.version == 4 && hdr.ipv4.ihl == 5, error.BadIpHeader);
        transition select(hdr.ipv4.protocol, hdr.ipv4.fragOffset, hdr.ipv4.flags[0:0]) {
            (17, 0, 0): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            PAXOS_PORT: parse_paxos;
            default: accept;
        }
    }
    state parse_paxos {
        verify(pkt.lookahead<bit<4>>() == 1, error.BadPaxosVersion);
        pkt.extract(hdr.paxos);
        transition accept;
    }
}

control PaxosControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<16>, Slot_t>(LOG_SLOTS) promised_round;
    Register<bit<16>, Slot_t>(LOG_SLOTS) vote_round;
    Register<bit<64>, Slot_t>(LOG_SLOTS) vote_value;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) per_kind;

    action load_slot() {
        meta.state = (slot_state_t) {
            promised = (Round_t) promised_round.read(meta.slot),
            vote = { round = (Round_t) vote_round.read(meta.slot),
                     value = vote_value.read(meta.slot) }
        };
    }

    action promise() {
        promised_round.write(meta.slot, (bit<16>) hdr.paxos.round);
        meta.state.promised = hdr.paxos.round;
        hdr.paxos.voteRound = meta.state.vote.round;
        hdr.paxos.value = meta.state.vote.value;
        meta.reply = MsgType_t.PROMISE;
    }

    action vote() {
        promised_round.write(meta.slot, (bit<16>) hdr.paxos.round);
        vote_round.write(meta.slot, (bit<16>) hdr.paxos.round);
        vote_value.write(meta.slot, hdr.paxos.value);
        meta.state.vote = { hdr.paxos.round, hdr.paxos.value };
        hdr.paxos.voteRound = hdr.paxos.round;
        meta.reply = MsgType_t.VOTED;
    }

    action refuse() {
        hdr.paxos.voteRound = meta.state.promised;
        meta.reply = MsgType_t.NACK;
    }

    action identity(AcceptorId_t id, PortId_t learners) {
        meta.self = id;
        meta.learners = learners;
    }
    @name("acceptor_identity")
    table acceptor {
        key = { hdr.ipv4.dstAddr : exact @name("group_addr"); }
        actions = { identity; NoAction; }
        const default_action = NoAction();
        size = 64;
    }

    action punt() {
        send_to_port((PortId_t) (InterfaceIdUint_t) PNA_PORT_CPU);
    }
    action count_only() { }
    table kinds {
        key = { hdr.paxos.msgType : exact @name("msg_type"); }
        actions = { count_only; punt; }
        const default_action = punt();
        const entries = {
            MsgType_t.PREPARE : count_only();
            MsgType_t.ACCEPT  : count_only();
        }
        pna_direct_counter = per_kind;
        size = 8;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            punt();
            exit;
        }
        if (!hdr.paxos.isValid()) {
            return;
        }
        switch (kinds.apply().action_run) {
            punt: { exit; }
            default: { }
        }
        if (acceptor.apply().miss) {
            punt();
            exit;
        }
        bool wrapped;
        meta.slot = slot_of(hdr.paxos.instance, wrapped);
        if (wrapped) {
            punt();
            exit;
        }
        load_slot();
        switch (hdr.paxos.msgType) {
            MsgType_t.PREPARE: {
                if (newer(hdr.paxos.round, meta.state.promised)) {
                    promise();
                } else {
                    refuse();
                }
            }
            MsgType_t.ACCEPT: {
                if (newer(meta.state.promised, hdr.paxos.round)) {
                    refuse();
                } else {
                    vote();
                }
            }
        }
        hdr.paxos.msgType = meta.reply;
        hdr.paxos.acceptor = meta.self;
        hdr.udp.checksum = 0;
        if (meta.reply == MsgType_t.VOTED) {
            // Votes go to the learners; the source stays the group address.
            hdr.ipv4.srcAddr = hdr.ipv4.dstAddr;
            send_to_port(meta.learners);
        } else {
            swap(hdr.ipv4.srcAddr, hdr.ipv4.dstAddr);
            swap(hdr.udp.srcPort, hdr.udp.dstPort);
            send_to_port(istd.input_port);
        }
        swap<bit<48>>(hdr.ethernet.srcAddr, hdr.ethernet.dstAddr);
        hdr.ipv4.ttl = 64;
    }
}

control PaxosDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(PaxosParser(), PaxosControl(), PaxosDeparser()) main;
