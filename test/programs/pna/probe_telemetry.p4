// Telemetry probes on the PNA NIC: the parser peeks at the word after the
// Ethernet header to tell a probe from ordinary traffic, a probe's hop
// records (a header stack) are parsed, and the control appends a record of
// its own; the metadata carries a nested record of what was seen.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_PROBE = 0x88b5;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

// The probe's fixed part, with its flags as a struct inside the header.
struct probe_flags_t {
    bit<1> trace;
    bit<1> last;
    bit<6> reserved;
}

header probe_t {
    bit<8>        version;
    probe_flags_t flags;
    bit<8>        hopCount;
    bit<8>        maxHops;
}

header hop_t {
    bit<32> switchId;
    bit<32> queueDepth;
}

struct headers_t {
    ethernet_t ethernet;
    probe_t    probe;
    hop_t[3]   hops;
}

struct peek_t {
    bit<8> version;
    bit<8> flagBits;
}

struct seen_t {
    bit<8> version;
    bool   traced;
}

struct metadata_t {
    seen_t seen;
    bit<8> hopsLeft;
}

parser ProbeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_PROBE: peek_probe;
            default: accept;
        }
    }
    state peek_probe {
        peek_t peek = pkt.lookahead<peek_t>();
        meta.seen.version = peek.version;
        transition select(peek.version) {
            8w1: parse_probe;
            default: accept;
        }
    }
    state parse_probe {
        pkt.extract(hdr.probe);
        meta.seen.traced = hdr.probe.flags.trace == 1w1;
        meta.hopsLeft = hdr.probe.maxHops - hdr.probe.hopCount;
        transition select(hdr.probe.hopCount) {
            8w0: accept;
            default: parse_hop;
        }
    }
    state parse_hop {
        pkt.extract(hdr.hops.next);
        transition select(hdr.hops.lastIndex == 2) {
            true: accept;
            false: parse_hop;
        }
    }
}

control ProbeControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    action forward(PortId_t port) {
        send_to_port(port);
    }
    action drop() {
        drop_packet();
    }
    table probes {
        key = { hdr.ethernet.dstAddr : exact; }
        actions = { forward; drop; }
        const default_action = drop();
        size = 1024;
    }
    apply {
        if (hdr.probe.isValid() && meta.seen.traced && meta.hopsLeft != 0) {
            hdr.hops.push_front(1);
            hdr.hops[0].setValid();
            hdr.hops[0].switchId = 32w7;
            hdr.hops[0].queueDepth = 32w0;
            hdr.probe.hopCount = hdr.probe.hopCount + 1;
            if (hdr.probe.hopCount == hdr.probe.maxHops) {
                hdr.probe.flags.last = 1;
            }
        }
        probes.apply();
    }
}

control ProbeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(ProbeParser(), ProbeControl(), ProbeDeparser()) main;
