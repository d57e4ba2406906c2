// The NIC of an sFlow collector cluster. sFlow v5 datagrams come from the
// switches' agents to the ports the controller lists (a value set: 6343
// and whatever else the agents are configured with); each datagram names
// its agent by an IPv4 or an IPv6 address (the address type says which: a
// header union). The NIC steers all datagrams of one agent to one
// collector worker, by a hash of the agent's address and sub-agent, and
// watches each agent's datagram sequence numbers in a register: a datagram
// whose number is not the one after the last is counted as a gap (with the
// number of datagrams missing, in a second register), and one that goes
// backwards (an agent that restarted) restarts the count. Datagrams of
// other versions and agents the controller blocks are dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDP = 17;
const bit<32> SFLOW_VERSION = 5;
const bit<32> WORKERS = 8;
const bit<32> WORKER_BASE = 0x100;
const bit<32> AGENTS = 2048;

enum bit<32> AgentAddressType_t {
    UNKNOWN = 0,
    IPV4    = 1,
    IPV6    = 2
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header sflow_head_t {
    bit<32>            version;
    AgentAddressType_t addressType;
}

header agent_v4_t {
    bit<32> addr;
}

header agent_v6_t {
    bit<128> addr;
}

header_union agent_t {
    agent_v4_t v4;
    agent_v6_t v6;
}

header sflow_rest_t {
    bit<32> subAgentId;
    bit<32> sequence;
    bit<32> uptime;
    bit<32> samples;
}

struct headers_t {
    ethernet_t   ethernet;
    ipv4_t       ipv4;
    ipv6_t       ipv6;
    udp_t        udp;
    sflow_head_t sflow;
    agent_t      agent;
    sflow_rest_t rest;
}

struct metadata_t {
    bit<128> agent;
}

// How far a sequence number is ahead of another, modulo 2^32.
bit<32> forward_distance(in bit<32> from, in bit<32> to) {
    return to - from;
}

parser SflowParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(4) collector_ports;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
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
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.nextHdr) {
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            collector_ports: parse_sflow;
            default: accept;
        }
    }
    state parse_sflow {
        pkt.extract(hdr.sflow);
        transition select(hdr.sflow.version, hdr.sflow.addressType) {
            (SFLOW_VERSION, AgentAddressType_t.IPV4): parse_agent_v4;
            (SFLOW_VERSION, AgentAddressType_t.IPV6): parse_agent_v6;
            default: accept;
        }
    }
    state parse_agent_v4 {
        pkt.extract(hdr.agent.v4);
        meta.agent = (bit<128>)hdr.agent.v4.addr;
        transition parse_rest;
    }
    state parse_agent_v6 {
        pkt.extract(hdr.agent.v6);
        meta.agent = hdr.agent.v6.addr;
        transition parse_rest;
    }
    state parse_rest {
        pkt.extract(hdr.rest);
        transition accept;
    }
}

control SflowControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<11>>(AGENTS) last_sequence;
    Register<bit<32>, bit<11>>(AGENTS) missing;
    Counter<bit<64>, bit<11>>(AGENTS, PNA_CounterType_t.PACKETS) gaps;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) worker_hash;

    bit<11> slot = 0;

    action drop() {
        drop_packet();
    }
    action agent(bit<11> idx) {
        slot = idx;
    }
    // Known agents get their own slot for the sequence check; a blocked
    // agent is dropped, an unknown one goes on without the check.
    table agents {
        key = {
            meta.agent           : exact @name("agent");
            hdr.rest.subAgentId  : ternary @name("sub_agent");
        }
        actions = { agent; drop; NoAction; }
        default_action = NoAction();
        size = AGENTS;
    }

    apply {
        if (!hdr.sflow.isValid()) {
            send_to_port((PortId_t)32w0x80);
            return;
        }
        if (!hdr.rest.isValid()) {
            drop();
            return;
        }
        switch (agents.apply().action_run) {
            drop: { return; }
            agent: {
                bit<32> last = last_sequence.read(slot);
                bit<32> ahead = forward_distance(last, hdr.rest.sequence);
                if (ahead != 1 && last != 0) {
                    if (ahead < 0x80000000) {
                        gaps.count(slot);
                        missing.write(slot, missing.read(slot) + ahead - 1);
                    } else {
                        missing.write(slot, 0);
                    }
                }
                last_sequence.write(slot, hdr.rest.sequence);
            }
            default: { }
        }
        bit<32> worker = worker_hash.get_hash(WORKER_BASE, { meta.agent, hdr.rest.subAgentId }, WORKERS);
        send_to_port((PortId_t)worker);
    }
}

control SflowDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.sflow);
        pkt.emit(hdr.agent);
        pkt.emit(hdr.rest);
    }
}

PNA_NIC(SflowParser(), SflowControl(), SflowDeparser()) main;
