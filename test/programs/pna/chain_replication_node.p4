// One node of a replicated key-value store kept by chain replication in
// the NICs of the storage hosts, after the in-network chain designs. A
// query rides in UDP to port 8888 and carries the rest of its chain: the
// addresses of the nodes still to visit (up to three, a header stack the
// parser fills in a loop on the count). A write is applied here when its
// sequence number is newer than the slot's, then goes on to the next node:
// that node's address becomes the destination and leaves the list. A write
// at the tail (no node left) is answered to the client; a stale write is
// dropped, since a newer one already passed. Reads go to the tail, which
// answers from its slot. Every packet out is routed by its destination.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> CHAIN_PORT = 8888;
#define MAX_CHAIN 3

const bit<8> OP_READ = 1;
const bit<8> OP_WRITE = 2;
const bit<8> OP_READ_REPLY = 3;
const bit<8> OP_WRITE_REPLY = 4;

typedef bit<12> Slot_t;

error {
    ChainTooLong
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

header chain_t {
    bit<8>  op;
    bit<8>  remaining;
    bit<4>  reserved;
    Slot_t  slot;
    bit<32> seq;
    bit<32> value;
}

header node_t {
    bit<32> addr;
}

struct headers_t {
    ethernet_t        ethernet;
    ipv4_t            ipv4;
    udp_t             udp;
    chain_t           chain;
    node_t[MAX_CHAIN] nodes;
}

struct metadata_t {
    bit<8> toParse;
    bool   forward;
}

parser ChainParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            CHAIN_PORT: parse_chain;
            default: accept;
        }
    }
    state parse_chain {
        pkt.extract(hdr.chain);
        verify(hdr.chain.remaining <= MAX_CHAIN, error.ChainTooLong);
        meta.toParse = hdr.chain.remaining;
        transition parse_nodes;
    }
    state parse_nodes {
        transition select(meta.toParse) {
            0: accept;
            default: parse_node;
        }
    }
    state parse_node {
        pkt.extract(hdr.nodes.next);
        meta.toParse = meta.toParse - 1;
        transition parse_nodes;
    }
}

control ChainControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, Slot_t>(4096) seqs;
    Register<bit<32>, Slot_t>(4096) values;

    action set_next_hop(PortId_t port, bit<48> nextMac, bit<48> ownMac) {
        hdr.ethernet.dstAddr = nextMac;
        hdr.ethernet.srcAddr = ownMac;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        send_to_port(port);
    }
    action unroutable() {
        drop_packet();
    }
    table routes {
        key = { hdr.ipv4.dstAddr : lpm; }
        actions = { set_next_hop; unroutable; }
        const default_action = unroutable();
        size = 1024;
    }

    // To the next node of the chain, which leaves the list.
    action pass_on() {
        hdr.ipv4.dstAddr = hdr.nodes[0].addr;
        hdr.nodes.pop_front(1);
        hdr.chain.remaining = hdr.chain.remaining - 1;
        hdr.ipv4.totalLen = hdr.ipv4.totalLen - 4;
        hdr.udp.length = hdr.udp.length - 4;
        hdr.udp.checksum = 0;
    }

    // The tail's answer: from this node back to the client.
    action reply(bit<8> op) {
        hdr.chain.op = op;
        bit<32> client = hdr.ipv4.srcAddr;
        hdr.ipv4.srcAddr = hdr.ipv4.dstAddr;
        hdr.ipv4.dstAddr = client;
        bit<16> clientPort = hdr.udp.srcPort;
        hdr.udp.srcPort = hdr.udp.dstPort;
        hdr.udp.dstPort = clientPort;
        hdr.udp.checksum = 0;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            drop_packet();
            return;
        }
        if (istd.parser_error != error.NoError) {
            drop_packet();
            return;
        }
        if (hdr.chain.isValid()) {
            if (hdr.chain.op == OP_WRITE) {
                bit<32> last = seqs.read(hdr.chain.slot);
                if (hdr.chain.seq <= last) {
                    drop_packet();
                    return;
                }
                seqs.write(hdr.chain.slot, hdr.chain.seq);
                values.write(hdr.chain.slot, hdr.chain.value);
                if (hdr.chain.remaining == 0) {
                    reply(OP_WRITE_REPLY);
                } else {
                    pass_on();
                }
            } else if (hdr.chain.op == OP_READ && hdr.chain.remaining == 0) {
                hdr.chain.value = values.read(hdr.chain.slot);
                hdr.chain.seq = seqs.read(hdr.chain.slot);
                reply(OP_READ_REPLY);
            }
        }
        if (hdr.ipv4.ttl <= 1) {
            drop_packet();
        } else {
            routes.apply();
        }
    }
}

control ChainDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipSum;
    apply {
        hdr.ipv4.hdrChecksum = 0;
        ipSum.clear();
        ipSum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                    hdr.ipv4.totalLen, hdr.ipv4.identification,
                    hdr.ipv4.flags, hdr.ipv4.fragOffset,
                    hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                    hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipSum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.chain);
        pkt.emit(hdr.nodes);
    }
}

PNA_NIC(ChainParser(), ChainControl(), ChainDeparser()) main;
