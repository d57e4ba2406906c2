// An SSH brute-force throttle for a bastion host on the PNA NIC. Each
// connection attempt (a SYN to port 22 from the network) is counted for its
// source: the first attempt of a source adds it to a table from the table's
// default action (add_entry), with a register slot of its own; every later
// attempt restarts the entry's expiry timer and counts in the slot. Over a
// number of attempts the controller may tune, a source's SYNs are dropped
// until it stays quiet for the expiry profile's time, when the controller,
// told of the idle entry, deletes it and the count starts over. The
// operators' networks are never throttled. Established connections and all
// other traffic pass; each verdict is counted.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> PORT_SSH = 22;
const bit<8>  TCP_SYN = 0x02;
const bit<8>  TCP_ACK = 0x10;

const ExpireTimeProfileId_t EXPIRE_QUIET = (ExpireTimeProfileId_t) 8w2;
const PortId_t BASTION_VPORT = (PortId_t) 32w1;
const PortId_t UPLINK_PORT = (PortId_t) 32w0;

typedef bit<10> Slot_t;

enum bit<2> Verdict {
    PASSED = 0,
    OPERATOR = 1,
    COUNTED = 2,
    THROTTLED = 3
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

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    tcp_t      tcp;
}

struct metadata_t {
    Slot_t slot;
}

struct source_params_t {
    Slot_t slot;
}

parser SshParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    // Only the TCP header's fixed part is read: IP options, if any, shift
    // it, and such packets are left alone by the checks below.
    state parse_tcp {
        transition select(hdr.ipv4.ihl) {
            5: take_tcp;
            default: accept;
        }
    }
    state take_tcp {
        pkt.extract(hdr.tcp);
        transition accept;
    }
}

control SshThrottle(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<8>, Slot_t>(1024) attempts;
    // The target takes no initial value for a register: slot 0 comes first.
    Register<Slot_t, bit<1>>(1) next_slot;
    Register<bit<8>, bit<1>>(1) max_attempts;
    Counter<bit<64>, Verdict>(4, PNA_CounterType_t.PACKETS) verdicts;

    action known_source(Slot_t slot) {
        meta.slot = slot;
        restart_expire_timer();
    }
    // A new source gets the next slot, whose count starts at zero.
    action new_source() {
        Slot_t slot = next_slot.read(0);
        add_entry("known_source", (source_params_t) { slot = slot }, EXPIRE_QUIET);
        next_slot.write(0, slot + 1);
        attempts.write(slot, 0);
        meta.slot = slot;
    }
    // The target knows no add_on_miss property yet.
    @noWarn("ignore-prop")
    table sources {
        key = { hdr.ipv4.srcAddr : exact @name("source"); }
        actions = { @tableonly known_source; @defaultonly new_source; }
        const default_action = new_source;
        add_on_miss = true;
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = 1024;
    }

    table operators {
        key = { hdr.ipv4.srcAddr : lpm @name("network"); }
        actions = { NoAction; }
        default_action = NoAction();
        size = 64;
    }

    apply {
        if (istd.input_port != UPLINK_PORT) {
            send_to_port(UPLINK_PORT);
            return;
        }
        send_to_port(BASTION_VPORT);
        if (!hdr.tcp.isValid() || hdr.tcp.dstPort != PORT_SSH
            || (hdr.tcp.flags & (TCP_SYN | TCP_ACK)) != TCP_SYN) {
            verdicts.count(Verdict.PASSED);
            return;
        }
        if (operators.apply().hit) {
            verdicts.count(Verdict.OPERATOR);
            return;
        }
        sources.apply();
        bit<8> count = attempts.read(meta.slot) |+| 1;
        attempts.write(meta.slot, count);
        // Zero (never set) stands for the default limit.
        bit<8> limit = max_attempts.read(0);
        if (limit == 0) {
            limit = 5;
        }
        if (count > limit) {
            verdicts.count(Verdict.THROTTLED);
            drop_packet();
        } else {
            verdicts.count(Verdict.COUNTED);
        }
    }
}

control SshDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(SshParser(), SshThrottle(), SshDeparser()) main;
