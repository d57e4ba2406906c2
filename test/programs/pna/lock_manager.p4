// A lock manager in the NIC of a lock server, after the in-network lock
// designs. Clients ask for locks in UDP datagrams to port 9955: acquire
// (shared or exclusive) or release, naming the lock and their transaction.
// The locks the controller has placed in the NIC (a range table maps a
// lock id to a slot) are granted or released here: the NIC keeps, per
// slot, the number of holders and the exclusive holder's transaction, and
// answers a grant at once by sending the request back with the status
// set. What it cannot grant (a conflicting holder) and every lock it does
// not hold go on to the server's queue, on the host port; so does a release
// the slot does not match, so that the server sees the mistake.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> LOCK_PORT = 9955;

const bit<8> OP_ACQUIRE = 1;
const bit<8> OP_RELEASE = 2;
const bit<8> MODE_SHARED = 0;
const bit<8> MODE_EXCLUSIVE = 1;

const bit<8> STATUS_REQUEST = 0;
const bit<8> STATUS_GRANTED = 1;
const bit<8> STATUS_RELEASED = 2;

const PortId_t SERVER_PORT = (PortId_t)32w0xf0;

typedef bit<10> LockSlot_t;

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

header lock_t {
    bit<8>  op;
    bit<8>  mode;
    bit<8>  status;
    bit<8>  reserved;
    bit<32> lockId;
    bit<32> txnId;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    lock_t     lock;
}

struct metadata_t {
    LockSlot_t slot;
    bool       managed;
    bool       answer;
}

parser LockParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            LOCK_PORT: parse_lock;
            default: accept;
        }
    }
    state parse_lock {
        pkt.extract(hdr.lock);
        transition accept;
    }
}

control LockControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<16>, LockSlot_t>(1024) holders;
    Register<bit<32>, LockSlot_t>(1024) exclusiveTxn;
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS) outcomes;

    action place(LockSlot_t slot) {
        meta.managed = true;
        meta.slot = slot;
    }
    action not_here() {
        meta.managed = false;
    }
    table placement {
        key = { hdr.lock.lockId : range; }
        actions = { place; not_here; }
        const default_action = not_here();
        size = 256;
    }

    // The request goes back to the client as the answer.
    action answer(bit<8> status) {
        hdr.lock.status = status;
        bit<32> client = hdr.ipv4.srcAddr;
        hdr.ipv4.srcAddr = hdr.ipv4.dstAddr;
        hdr.ipv4.dstAddr = client;
        bit<16> clientPort = hdr.udp.srcPort;
        hdr.udp.srcPort = hdr.udp.dstPort;
        hdr.udp.dstPort = clientPort;
        hdr.udp.checksum = 0;
        bit<48> clientMac = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = clientMac;
        send_to_port(istd.input_port);
    }

    apply {
        if (!hdr.lock.isValid()) {
            send_to_port(SERVER_PORT);
            return;
        }
        meta.answer = false;
        placement.apply();
        if (meta.managed && hdr.lock.status == STATUS_REQUEST) {
            bit<16> count = holders.read(meta.slot);
            bit<32> owner = exclusiveTxn.read(meta.slot);
            if (hdr.lock.op == OP_ACQUIRE) {
                if (hdr.lock.mode == MODE_EXCLUSIVE && count == 0) {
                    holders.write(meta.slot, 1);
                    exclusiveTxn.write(meta.slot, hdr.lock.txnId);
                    meta.answer = true;
                } else if (hdr.lock.mode == MODE_SHARED && owner == 0 && count != 0xffff) {
                    holders.write(meta.slot, count + 1);
                    meta.answer = true;
                }
            } else if (hdr.lock.op == OP_RELEASE) {
                if (owner != 0 && owner == hdr.lock.txnId) {
                    holders.write(meta.slot, 0);
                    exclusiveTxn.write(meta.slot, 0);
                    meta.answer = true;
                } else if (owner == 0 && count != 0) {
                    holders.write(meta.slot, count - 1);
                    meta.answer = true;
                }
            }
        }
        if (meta.answer) {
            if (hdr.lock.op == OP_ACQUIRE) {
                answer(STATUS_GRANTED);
                outcomes.count(1);
            } else {
                answer(STATUS_RELEASED);
                outcomes.count(2);
            }
        } else {
            // Queued or unknown to the NIC: the server decides.
            outcomes.count(0);
            send_to_port(SERVER_PORT);
        }
    }
}

control LockDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.lock);
    }
}

PNA_NIC(LockParser(), LockControl(), LockDeparser()) main;
