// An MPLS-over-UDP provider-edge node on the PNA NIC. Labelled packets come
// either as plain MPLS frames or inside IPv4/UDP to the MPLS-over-UDP port;
// the label stack (up to five entries) is parsed in a loop until the
// bottom-of-stack bit, noting where an entropy label indicator sits. The top
// label selects swap, pop (with penultimate-hop delivery of the inner IPv4
// packet, its TTL taken from the label's) or swap-and-push. Host traffic to a
// remote prefix is labelled (a service label, an entropy label pair carrying
// a flow hash, and a transport label on top) and sent in IPv4/UDP, the UDP
// source port derived from the same hash and the outer header checksum
// computed in the control.
#include <core.p4>
#include <pna.p4>

#define MPLS_DEPTH 5

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_MPLS = 0x8847;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<16> MPLS_UDP_PORT = 6635;
const bit<20> LABEL_ELI = 7;
const PortId_t HOST_PORT = (PortId_t) 32w0;

header ethernet_t {
    bit<48> dst;
    bit<48> src;
    bit<16> etherType;
}

header mpls_t {
    bit<20> label;
    bit<3>  tc;
    bit<1>  bos;
    bit<8>  ttl;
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
    bit<32> src;
    bit<32> dst;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header l4_ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t         ethernet;
    ipv4_t             ipv4;
    udp_t              udp;
    mpls_t[MPLS_DEPTH] mpls;
    ipv4_t             inner_ipv4;
    l4_ports_t         ports;
}

struct metadata_t {
    bit<3>  depth;        // labels parsed
    bit<3>  eli_at;       // index of the entropy label indicator, or 7
    bit<20> entropy;
    bool    over_udp;
}

parser PeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.eli_at = 7;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_MPLS: parse_mpls;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol,
                          pkt.lookahead<bit<32>>()[15:0]) {
            (5, PROTO_UDP, MPLS_UDP_PORT): parse_udp;
            (5, PROTO_UDP, _): parse_ports;
            (5, PROTO_TCP, _): parse_ports;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition udp_payload;
    }
    state parse_ports {
        // only the port pair: the rest of the transport header is payload
        pkt.extract(hdr.ports);
        transition accept;
    }
    state udp_payload {
        meta.over_udp = true;
        transition parse_mpls;
    }
    state parse_mpls {
        pkt.extract(hdr.mpls.next);
        meta.depth = meta.depth + 1;
        transition select(hdr.mpls.last.label, hdr.mpls.last.bos) {
            (LABEL_ELI, 0): note_eli;
            (_, 0): parse_mpls;
            (_, 1): after_mpls;
        }
    }
    state note_eli {
        meta.eli_at = (bit<3>) hdr.mpls.lastIndex;
        transition parse_mpls;
    }
    state after_mpls {
        transition select(pkt.lookahead<bit<4>>()) {
            4: parse_inner_ipv4;
            default: accept;
        }
    }
    state parse_inner_ipv4 {
        pkt.extract(hdr.inner_ipv4);
        transition accept;
    }
}

control PeControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) flow_hash;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) ilm_hits;

    // The entropy label sits just below its indicator; a stack without one
    // is hashed on its top label only.
    action read_entropy() {
        meta.entropy = hdr.mpls[meta.eli_at + 1].label;
    }

    action swap(bit<20> label, PortId_t port) {
        hdr.mpls[0].label = label;
        hdr.mpls[0].ttl = hdr.mpls[0].ttl - 1;
        send_to_port(port);
    }
    action swap_push(bit<20> label, bit<20> tunnel_label, PortId_t port) {
        bit<8> ttl = hdr.mpls[0].ttl - 1;
        hdr.mpls[0].label = label;
        hdr.mpls[0].ttl = ttl;
        hdr.mpls.push_front(1);
        hdr.mpls[0].setValid();
        hdr.mpls[0] = { tunnel_label, hdr.mpls[1].tc, 0, ttl };
        send_to_port(port);
    }
    action pop_deliver(bit<48> dmac, PortId_t port) {
        bit<8> ttl = hdr.mpls[0].ttl;
        hdr.mpls.pop_front(1);
        if (!hdr.mpls[0].isValid()) {
            // last label gone: the inner IPv4 packet leaves as it is, with
            // the smaller of the two TTLs
            hdr.ethernet.etherType = ETHERTYPE_IPV4;
            if (ttl < hdr.inner_ipv4.ttl) {
                hdr.inner_ipv4.ttl = ttl - 1;
            } else {
                hdr.inner_ipv4.ttl = hdr.inner_ipv4.ttl - 1;
            }
        }
        hdr.ethernet.dst = dmac;
        send_to_port(port);
    }
    action discard() {
        send_to_port((PortId_t) 32w0xff);
    }
    table ilm {
        key = {
            hdr.mpls[0].label : exact;
            hdr.mpls[0].tc    : ternary;
        }
        actions = { swap; swap_push; pop_deliver; discard; }
        const default_action = discard();
        pna_direct_counter = ilm_hits;
        size = 4096;
    }

    action label_packet(bit<20> transport, bit<20> service, bit<32> local,
                        bit<32> remote, bit<48> dmac, PortId_t port) {
        bit<32> h = flow_hash.get_hash({ hdr.ipv4.src, hdr.ipv4.dst,
                                         hdr.ipv4.protocol, hdr.ports.srcPort,
                                         hdr.ports.dstPort });
        bit<8> ttl = hdr.ipv4.ttl - 1;
        hdr.inner_ipv4 = hdr.ipv4;
        hdr.inner_ipv4.ttl = ttl;
        hdr.mpls[3].setValid();
        hdr.mpls[3] = { service, (bit<3>) hdr.ipv4.dscp[5:3], 1, ttl };
        hdr.mpls[2].setValid();
        hdr.mpls[2] = { h[19:0], 0, 0, 0 };
        hdr.mpls[1].setValid();
        hdr.mpls[1] = { LABEL_ELI, 0, 0, 0 };
        hdr.mpls[0].setValid();
        hdr.mpls[0] = { transport, hdr.mpls[3].tc, 0, ttl };

        hdr.ipv4.dscp = 0;
        hdr.ipv4.ecn = 0;
        // IPv4 20 + UDP 8 + four labels 16
        hdr.ipv4.totalLen = hdr.inner_ipv4.totalLen + 44;
        hdr.ipv4.identification = h[31:16];
        hdr.ipv4.flags = 0;
        hdr.ipv4.fragOffset = 0;
        hdr.ipv4.ttl = 64;
        hdr.ipv4.protocol = PROTO_UDP;
        hdr.ipv4.src = local;
        hdr.ipv4.dst = remote;
        hdr.udp.setValid();
        hdr.udp.srcPort = 0xc000 | (2w0 ++ h[13:0]);
        hdr.udp.dstPort = MPLS_UDP_PORT;
        hdr.udp.length = hdr.inner_ipv4.totalLen + 24;
        hdr.udp.checksum = 0;
        hdr.ethernet.dst = dmac;
        send_to_port(port);
    }
    action local_delivery() {
        send_to_port(HOST_PORT);
    }
    table fec {
        key = { hdr.ipv4.dst : lpm; }
        actions = { label_packet; local_delivery; }
        default_action = local_delivery();
        size = 1024;
    }

    apply {
        if (hdr.mpls[0].isValid()) {
            if (meta.over_udp) {
                hdr.ipv4.setInvalid();
                hdr.udp.setInvalid();
                hdr.ethernet.etherType = ETHERTYPE_MPLS;
            }
            if (meta.eli_at < meta.depth - 1) {
                read_entropy();
            }
            if (hdr.mpls[0].ttl <= 1) {
                discard();
            } else {
                ilm.apply();
            }
        } else if (hdr.ipv4.isValid() && istd.input_port == HOST_PORT) {
            fec.apply();
        }
    }
}

control PeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // Labelling rewrote the outer header and lowered the inner TTL, as
        // did the last pop: both sums are made afresh.
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                 hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                 hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                 hdr.ipv4.src, hdr.ipv4.dst });
        hdr.ipv4.hdrChecksum = ck.get();
        ck.clear();
        ck.add({ hdr.inner_ipv4.version, hdr.inner_ipv4.ihl,
                 hdr.inner_ipv4.dscp, hdr.inner_ipv4.ecn,
                 hdr.inner_ipv4.totalLen, hdr.inner_ipv4.identification,
                 hdr.inner_ipv4.flags, hdr.inner_ipv4.fragOffset,
                 hdr.inner_ipv4.ttl, hdr.inner_ipv4.protocol,
                 hdr.inner_ipv4.src, hdr.inner_ipv4.dst });
        hdr.inner_ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.mpls);
        pkt.emit(hdr.inner_ipv4);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(PeParser(), PeControl(), PeDeparser()) main;
