// Flowlet switching on v1model. A leaf balances TCP and UDP flows over its
// uplinks, but instead of pinning a flow to one path for its lifetime it
// cuts the flow into flowlets: when a flow has been silent for longer than
// the path delay difference (the gap), the next packet may take another
// path without reordering. Per flow cell, registers keep the time of the
// last packet, the chosen path and a flowlet id; a new flowlet hashes the
// flow and the flowlet id into the group's member list. Each uplink's load
// is sampled by a counter, and an ECN-marked packet on a path flags the
// path's congestion register, which steers new flowlets away from it.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<48> FLOWLET_GAP = 50000;      // microseconds
const bit<32> FLOW_CELLS = 8192;

typedef bit<13> cell_t;
typedef bit<9>  port_t;

header ethernet_h {
    bit<48> dst;
    bit<48> src;
    bit<16> etherType;
}

header ipv4_h {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
    bit<16> totalLen;
    bit<16> id;
    bit<3>  flags;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> checksum;
    bit<32> src;
    bit<32> dst;
}

header ports_h {
    bit<16> src;
    bit<16> dst;
}

struct headers {
    ethernet_h ethernet;
    ipv4_h     ipv4;
    ports_h    ports;
}

struct metadata {
    cell_t  cell;
    bit<16> group;
    bit<8>  members;
    bit<8>  path;
    bit<16> flowletId;
    bool    newFlowlet;
}

parser FlowletParser(packet_in pkt, out headers hdr, inout metadata meta,
                     inout standard_metadata_t standard_metadata) {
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
            (5, 0, PROTO_TCP): parse_ports;
            (5, 0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

control FlowletVerify(inout headers hdr, inout metadata meta) {
    apply {
        verify_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
              hdr.ipv4.totalLen, hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.fragOffset,
              hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

control FlowletIngress(inout headers hdr, inout metadata meta,
                       inout standard_metadata_t standard_metadata) {
    register<bit<48>, cell_t>(FLOW_CELLS) lastSeen;
    register<bit<8>, cell_t>(FLOW_CELLS) lastPath;
    register<bit<16>, cell_t>(FLOW_CELLS) flowletIds;
    register<bit<1>, bit<8>>(256) congested;
    counter<bit<8>>(256, CounterType.packets_and_bytes) pathLoad;
    direct_counter(CounterType.packets) routeHits;

    action drop() {
        mark_to_drop(standard_metadata);
    }
    action ecmp_group(bit<16> group, bit<8> members) {
        routeHits.count();
        meta.group = group;
        meta.members = members;
    }
    action direct(port_t port, bit<48> nextHop) {
        routeHits.count();
        meta.members = 0;
        standard_metadata.egress_spec = port;
        hdr.ethernet.dst = nextHop;
    }
    action miss() {
        routeHits.count();
        mark_to_drop(standard_metadata);
    }
    table routes {
        key = { hdr.ipv4.dst : lpm; }
        actions = { ecmp_group; direct; miss; }
        default_action = miss();
        counters = routeHits;
        size = 4096;
    }

    action uplink(port_t port, bit<48> nextHop) {
        standard_metadata.egress_spec = port;
        hdr.ethernet.dst = nextHop;
    }
    table members {
        key = {
            meta.group : exact;
            meta.path  : exact;
        }
        actions = { uplink; drop; }
        default_action = drop();
        size = 4096;
    }

    // A new flowlet picks its member from the flow and its flowlet id; a
    // congested pick moves one member on, once.
    action pick_path() {
        hash(meta.path, HashAlgorithm.crc32, 8w0,
             { hdr.ipv4.src, hdr.ipv4.dst, hdr.ipv4.protocol,
               hdr.ports.src, hdr.ports.dst, meta.flowletId },
             meta.members);
        bit<1> busy;
        congested.read(busy, meta.group[7:0] ^ meta.path);
        if (busy == 1) {
            meta.path = meta.path + 1;
            if (meta.path == meta.members) {
                meta.path = 0;
            }
        }
    }

    apply {
        if (!hdr.ipv4.isValid() || standard_metadata.checksum_error == 1) {
            drop();
            return;
        }
        if (hdr.ipv4.ttl <= 1) {
            drop();
            return;
        }
        routes.apply();
        if (meta.members == 0) {
            return;
        }
        hash(meta.cell, HashAlgorithm.crc16, 13w0,
             { hdr.ipv4.src, hdr.ipv4.dst, hdr.ipv4.protocol,
               hdr.ports.src, hdr.ports.dst },
             14w8192);

        bit<48> now = standard_metadata.ingress_global_timestamp;
        bit<48> last;
        lastSeen.read(last, meta.cell);
        lastSeen.write(meta.cell, now);
        flowletIds.read(meta.flowletId, meta.cell);
        meta.newFlowlet = now - last > FLOWLET_GAP;
        if (meta.newFlowlet) {
            meta.flowletId = meta.flowletId + 1;
            flowletIds.write(meta.cell, meta.flowletId);
            pick_path();
            lastPath.write(meta.cell, meta.path);
        } else {
            lastPath.read(meta.path, meta.cell);
        }
        members.apply();
        pathLoad.count(meta.group[7:0] ^ meta.path);
        if (hdr.ipv4.ecn == 3) {
            congested.write(meta.group[7:0] ^ meta.path, 1);
        }
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
    }
}

control FlowletEgress(inout headers hdr, inout metadata meta,
                      inout standard_metadata_t standard_metadata) {
    action set_source(bit<48> mac) {
        hdr.ethernet.src = mac;
    }
    table port_macs {
        key = { standard_metadata.egress_port : exact; }
        actions = { set_source; NoAction; }
        default_action = NoAction();
        size = 64;
    }
    apply {
        if (hdr.ipv4.isValid()) {
            port_macs.apply();
        }
    }
}

control FlowletChecksum(inout headers hdr, inout metadata meta) {
    apply {
        update_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
              hdr.ipv4.totalLen, hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.fragOffset,
              hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

control FlowletDeparser(packet_out pkt, in headers hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

V1Switch(FlowletParser(), FlowletVerify(), FlowletIngress(), FlowletEgress(),
         FlowletChecksum(), FlowletDeparser()) main;
