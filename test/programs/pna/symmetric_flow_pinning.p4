// A NIC that pins each bidirectional flow to one of a group of uplinks. The
// two directions of a flow hash alike: the addresses and ports are ordered
// before hashing, and the direction taken is part of the flow's key only as
// a flag, hashed with the validity of the L4 header. A probe shim after UDP
// port 6081 carries a flag bit read ahead of the shim, which asks to unpin
// the flow. The uplink comes from a table matched on a slice of the hash, and
// the pinned choice of each bucket stays in a register until a probe clears
// it; a helper function scales the TTL budget of probed flows. The table
// counts the choices it makes.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> PROBE_PORT = 6081;
const PortId_t HOST_VPORT = (PortId_t) 32w0x100;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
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

header probe_t {
    bool    unpin;
    bit<7>  reserved;
    bit<8>  budget_shift;
}

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    udp_t      udp;
    probe_t    probe;
}

struct endpoints_t {
    bit<32> low_addr;
    bit<32> high_addr;
    bit<16> low_port;
    bit<16> high_port;
}

struct flow_t {
    endpoints_t ends;
    bool        forward;
    bit<32>     hash;
}

struct meta_t {
    flow_t  flow;
    bool    unpin_requested;
    bit<8>  uplink;
    bit<16> bucket;
}

// The budget a probe asks for: one unit shifted left by its count, at most
// eight places.
bit<8> budget(in bit<8> count) {
    return (bit<8>) 1 << (count & 7);
}

parser PinningParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                     in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.protocol) {
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            PROBE_PORT: parse_probe;
            default: accept;
        }
    }
    state parse_probe {
        // The flag is the shim's first bit: read ahead, then take the shim.
        meta.unpin_requested = pkt.lookahead<bool>();
        pkt.extract(hdr.probe);
        transition accept;
    }
}

control PinningControl(inout headers_t hdr, inout meta_t meta,
                       in pna_main_input_metadata_t istd,
                       inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) flow_hash;
    Register<bit<8>, bit<12>>(4096) pinned;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) choices;

    action order_endpoints() {
        bool forward = hdr.ipv4.srcAddr < hdr.ipv4.dstAddr;
        meta.flow.forward = forward;
        meta.flow.ends.low_addr = forward ? hdr.ipv4.srcAddr : hdr.ipv4.dstAddr;
        meta.flow.ends.high_addr = forward ? hdr.ipv4.dstAddr : hdr.ipv4.srcAddr;
        meta.flow.ends.low_port = forward ? hdr.udp.srcPort : hdr.udp.dstPort;
        meta.flow.ends.high_port = forward ? hdr.udp.dstPort : hdr.udp.srcPort;
    }

    action hash_flow() {
        // The direction is hashed only with the L4 header's validity, so both
        // directions of a flow share the bucket of its ordered endpoints.
        meta.flow.hash = flow_hash.get_hash({ meta.flow.ends.low_addr,
                                              meta.flow.ends.high_addr,
                                              meta.flow.ends.low_port,
                                              meta.flow.ends.high_port,
                                              hdr.udp.isValid() });
        meta.bucket = meta.flow.hash[11:0] ++ 4w0;
    }

    action use_uplink(bit<8> uplink) {
        meta.uplink = uplink;
    }

    action to_host() {
        meta.uplink = 0;
    }

    table uplink_select {
        key = {
            meta.flow.hash[31:24] : ternary @name("hash_top");
            hdr.ipv4.tos[7:2]     : ternary @name("dscp");
        }
        actions = { use_uplink; to_host; }
        const default_action = to_host();
        pna_direct_counter = choices;
        size = 256;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            send_to_port(HOST_VPORT);
            return;
        }
        order_endpoints();
        hash_flow();
        bit<8> remembered = pinned.read(meta.bucket[15:4]);
        if (meta.unpin_requested) {
            remembered = 0;
            hdr.ipv4.ttl = hdr.ipv4.ttl |-| budget(hdr.probe.budget_shift);
        }
        if (remembered == 0) {
            uplink_select.apply();
            pinned.write(meta.bucket[15:4], meta.uplink);
        } else {
            meta.uplink = remembered;
        }
        send_to_port((PortId_t) (32w0x200 + (bit<32>) meta.uplink));
    }
}

control PinningDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                        in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.probe);
    }
}

PNA_NIC(PinningParser(), PinningControl(), PinningDeparser()) main;
