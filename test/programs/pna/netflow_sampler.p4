// A NetFlow-like sampled flow cache on the PNA NIC. Each interface has a
// sampling interval N (from the control plane): one packet in N of its
// IPv4 TCP/UDP/ICMP traffic is accounted to its flow in a cache kept in
// registers - packets, octets, the first and last time seen and the TCP
// flags met - which the host's exporter reads and clears. A flow hashes to
// one cell; the cell remembers a signature of the flow it holds, and a
// sampled packet of another flow takes the cell over (the exporter sees
// the eviction count grow and exports the old flow from its last read).
// Forwarding itself is a plain route lookup and is not affected.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_ICMP = 1;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

#define FLOWS 4096
typedef bit<12> FlowCell_t;
typedef bit<6>  Iface_t;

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

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

header tcp_rest_t {
    bit<32> seq;
    bit<32> ack;
    bit<4>  dataOffset;
    bit<4>  reserved;
    bit<8>  flags;
}

header icmp_t {
    bit<8> type;
    bit<8> code;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ports_t    ports;
    tcp_rest_t tcp;
    icmp_t     icmp;
}

struct flow_key_t {
    bit<32> src;
    bit<32> dst;
    bit<16> srcPort;
    bit<16> dstPort;
    bit<8>  protocol;
    bit<8>  tos;
}

struct metadata_t {
    flow_key_t key;
    Iface_t    iface;
    bit<16>    interval;
    bit<8>     tcp_flags;
}

parser FlowParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        // Later fragments have no ports: they are left out, as NetFlow's
        // own samplers do.
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_tcp;
            (5, 0, PROTO_UDP): parse_ports;
            (5, 0, PROTO_ICMP): parse_icmp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.ports);
        pkt.extract(hdr.tcp);
        transition accept;
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
    state parse_icmp {
        pkt.extract(hdr.icmp);
        transition accept;
    }
}

// One in N packets of an interface, by a countdown per interface.
control Sampler(in Iface_t iface, in bit<16> interval, out bool sampled) {
    Register<bit<16>, Iface_t>(64) countdown;

    apply {
        bit<16> left = countdown.read(iface);
        if (left == 0) {
            sampled = true;
            countdown.write(iface, interval - 1);
        } else {
            sampled = false;
            countdown.write(iface, left - 1);
        }
    }
}

control FlowCache(in flow_key_t key, in bit<16> octets, in bit<8> tcp_flags,
                  in Timestamp_t now) {
    Hash<FlowCell_t>(PNA_HashAlgorithm_t.CRC16) cell_hash;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) signature_hash;
    Register<bit<32>, FlowCell_t>(FLOWS) signatures;
    Register<bit<32>, FlowCell_t>(FLOWS) packets;
    Register<bit<32>, FlowCell_t>(FLOWS) bytes;
    Register<bit<32>, FlowCell_t>(FLOWS) first_seen;
    Register<bit<32>, FlowCell_t>(FLOWS) last_seen;
    Register<bit<8>, FlowCell_t>(FLOWS) flags_seen;
    Register<bit<32>, bit<1>>(1) evictions;

    apply {
        FlowCell_t cell = cell_hash.get_hash(key);
        bit<32> signature = signature_hash.get_hash(key);
        bit<32> t = (bit<32>)(bit<64>)now;
        if (signatures.read(cell) != signature) {
            if (packets.read(cell) != 0) {
                evictions.write(0, evictions.read(0) + 1);
            }
            signatures.write(cell, signature);
            packets.write(cell, 1);
            bytes.write(cell, (bit<32>)octets);
            first_seen.write(cell, t);
            flags_seen.write(cell, tcp_flags);
        } else {
            packets.write(cell, packets.read(cell) + 1);
            bytes.write(cell, bytes.read(cell) + (bit<32>)octets);
            flags_seen.write(cell, flags_seen.read(cell) | tcp_flags);
        }
        last_seen.write(cell, t);
    }
}

control FlowControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, Iface_t>(64, PNA_CounterType_t.PACKETS_AND_BYTES) sampled_traffic;
    Sampler() sampler;
    FlowCache() cache;

    action interface(Iface_t iface, bit<16> interval) {
        meta.iface = iface;
        meta.interval = interval;
    }
    table interfaces {
        key = { istd.input_port : exact @name("port"); }
        actions = { interface; NoAction; }
        default_action = NoAction();
        size = 64;
    }

    action route(PortId_t port, bit<48> dmac) {
        hdr.ethernet.dstAddr = dmac;
        send_to_port(port);
    }
    table routes {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { route; NoAction; }
        default_action = NoAction();
        size = 8192;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            return;
        }
        routes.apply();
        if (!hdr.ports.isValid() && !hdr.icmp.isValid()) {
            return;
        }
        if (!interfaces.apply().hit || meta.interval == 0) {
            return;
        }
        bool sampled;
        sampler.apply(meta.iface, meta.interval, sampled);
        if (!sampled) {
            return;
        }
        sampled_traffic.count(meta.iface);
        meta.key.src = hdr.ipv4.srcAddr;
        meta.key.dst = hdr.ipv4.dstAddr;
        meta.key.protocol = hdr.ipv4.protocol;
        meta.key.tos = hdr.ipv4.tos;
        meta.tcp_flags = 0;
        if (hdr.ports.isValid()) {
            meta.key.srcPort = hdr.ports.srcPort;
            meta.key.dstPort = hdr.ports.dstPort;
            if (hdr.tcp.isValid()) {
                meta.tcp_flags = hdr.tcp.flags;
            }
        } else {
            // NetFlow v5 puts the ICMP type and code in the destination port.
            meta.key.srcPort = 0;
            meta.key.dstPort = hdr.icmp.type ++ hdr.icmp.code;
        }
        cache.apply(meta.key, hdr.ipv4.totalLen, meta.tcp_flags, istd.timestamp);
    }
}

control FlowDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.icmp);
    }
}

PNA_NIC(FlowParser(), FlowControl(), FlowDeparser()) main;
