// A port-knocking firewall on the PNA NIC in front of a host's management
// services. A source must send TCP SYNs (or UDP datagrams) to a secret
// sequence of three ports, each knock within a few seconds of the last one;
// after the last knock the protected services are open to that source for a
// minute. Each source's progress is a small state machine kept in registers
// (its state, the time of its last step and its address, so that a hash
// collision restarts the machine instead of opening the door to a stranger).
// The expected port of each step is looked up in a table the controller
// fills; a wrong knock closes the machine again. Open services pass, closed
// ones are dropped, and every verdict is counted.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<8>  TCP_SYN = 0x02;
const bit<8>  TCP_ACK = 0x10;

// Times in units of 1024 us (about a millisecond).
const bit<32> KNOCK_GAP = 5000;
const bit<32> OPEN_TIME = 60000;
const bit<32> SLOTS = 2048;

enum bit<8> KnockState {
    CLOSED  = 0,
    STAGE_1 = 1,
    STAGE_2 = 2,
    OPEN    = 3
}

enum bit<8> Verdict {
    PASS_UNPROTECTED = 0,
    PASS_OPEN        = 1,
    KNOCK_ACCEPTED   = 2,
    KNOCK_REJECTED   = 3,
    BLOCKED          = 4,
    MALFORMED        = 5
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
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

header tcp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    ipv4_t     ipv4;
    tcp_t      tcp;
    udp_t      udp;
}

struct metadata_t {
    bit<16>    dport;
    bool       is_knock;
    bool       is_protected;
    KnockState state;
    bit<32>    now;
    bit<32>    slot;
    Verdict    verdict;
}

parser KnockParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        // Options would move the ports; a knock client sends none.
        verify(hdr.ipv4.ihl == 5, error.ParserInvalidArgument);
        // Later fragments carry no ports: they are judged without them.
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (13w0, PROTO_TCP): parse_tcp;
            (13w0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        meta.dport = hdr.tcp.dstPort;
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.dport = hdr.udp.dstPort;
        transition accept;
    }
}

// Time since an earlier stamp, correct across the wrap of the clock.
bit<32> elapsed(in bit<32> now, in bit<32> then) {
    return now - then;
}

// The knock machine of one source: reads its registers, checks the knock
// against the sequence table and writes the new state back.
control KnockMachine(inout headers_t hdr, inout metadata_t meta) {
    Register<bit<8>, bit<32>>(SLOTS) knock_state;
    Register<bit<32>, bit<32>>(SLOTS) knock_time;
    Register<bit<32>, bit<32>>(SLOTS) knock_owner;

    KnockState next_state = KnockState.CLOSED;

    action advance(KnockState next) {
        next_state = next;
    }
    action wrong_knock() {
        next_state = KnockState.CLOSED;
    }
    table sequence {
        key = {
            meta.state    : exact @name("stage");
            hdr.ipv4.protocol : exact @name("protocol");
            meta.dport    : exact @name("port");
        }
        actions = { advance; wrong_knock; }
        const default_action = wrong_knock();
        size = 64;
    }

    apply {
        KnockState current = (KnockState) knock_state.read(meta.slot);
        bit<32> last = knock_time.read(meta.slot);
        // Another source in the slot, or a stale step: start from scratch.
        if (knock_owner.read(meta.slot) != hdr.ipv4.srcAddr) {
            current = KnockState.CLOSED;
        } else if (current == KnockState.OPEN) {
            if (elapsed(meta.now, last) > OPEN_TIME) {
                current = KnockState.CLOSED;
            }
        } else if (current != KnockState.CLOSED) {
            if (elapsed(meta.now, last) > KNOCK_GAP) {
                current = KnockState.CLOSED;
            }
        }
        meta.state = current;

        if (meta.is_knock && current != KnockState.OPEN) {
            switch (sequence.apply().action_run) {
                advance: {
                    meta.verdict = Verdict.KNOCK_ACCEPTED;
                    knock_state.write(meta.slot, (bit<8>) next_state);
                    knock_time.write(meta.slot, meta.now);
                    knock_owner.write(meta.slot, hdr.ipv4.srcAddr);
                    meta.state = next_state;
                }
                wrong_knock: {
                    meta.verdict = Verdict.KNOCK_REJECTED;
                    knock_state.write(meta.slot, (bit<8>) KnockState.CLOSED);
                    meta.state = KnockState.CLOSED;
                }
            }
        } else if (current != (KnockState) knock_state.read(meta.slot)) {
            // The machine timed out: record it, so the next knock starts over.
            knock_state.write(meta.slot, (bit<8>) current);
        }
    }
}

control KnockControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<8>>(8, PNA_CounterType_t.PACKETS_AND_BYTES) verdicts;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) source_hash;
    KnockMachine() machine;

    action forward(PortId_t port) {
        send_to_port(port);
    }
    action drop() {
        drop_packet();
    }
    table host_ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { forward; drop; }
        const default_action = drop();
        size = 256;
    }

    action unprotected() {
        meta.is_protected = false;
    }
    action protected_service() {
        meta.is_protected = true;
    }
    action knock_port() {
        meta.is_knock = true;
    }
    // The protected services and the knock ports; ranges hold a block of
    // ports, priorities order overlapping blocks.
    table services {
        key = {
            hdr.ipv4.dstAddr  : ternary @name("host");
            hdr.ipv4.protocol : ternary @name("protocol");
            meta.dport        : range @name("port");
        }
        actions = { unprotected; protected_service; knock_port; }
        const default_action = unprotected();
        size = 512;
    }

    apply {
        meta.verdict = Verdict.PASS_UNPROTECTED;
        meta.is_knock = false;
        meta.is_protected = false;
        if (istd.parser_error != error.NoError) {
            verdicts.count((bit<8>) Verdict.MALFORMED);
            drop();
            exit;
        }
        // Non-IP traffic (ARP, LLDP) is the host's own business.
        if (hdr.ipv4.isValid()) {
            services.apply();
        }
        // A knock is a connection attempt: a TCP SYN without ACK, or any
        // UDP datagram to a knock port.
        if (hdr.tcp.isValid() && (hdr.tcp.flags & (TCP_SYN | TCP_ACK)) != TCP_SYN) {
            meta.is_knock = false;
        }

        if (meta.is_knock || meta.is_protected) {
            meta.now = (bit<32>) (((TimestampUint_t) istd.timestamp) >> 10);
            meta.slot = source_hash.get_hash(32w0, { hdr.ipv4.srcAddr }, SLOTS);
            machine.apply(hdr, meta);
        }

        if (meta.is_protected) {
            if (meta.state == KnockState.OPEN) {
                meta.verdict = Verdict.PASS_OPEN;
            } else {
                meta.verdict = Verdict.BLOCKED;
            }
        }
        verdicts.count((bit<8>) meta.verdict);
        // The knocks themselves never reach the host: it does not answer
        // them, and a scan sees no difference.
        if (meta.verdict != Verdict.BLOCKED && !meta.is_knock) {
            host_ports.apply();
        } else {
            drop();
        }
    }
}

control KnockDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(KnockParser(), KnockControl(), KnockDeparser()) main;
