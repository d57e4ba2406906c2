// Utilisation-aware load balancing in the style of HULA, on a NIC that
// joins a server to several uplinks. The top-of-rack switches send probes
// (UDP to port 8855) that carry the destination rack and the largest link
// load seen on the way; the NIC keeps, per rack, the uplink whose probe
// showed the smallest load, and records its own hop in the probe's path
// stack, while it has room, before the probe goes back up. Data flows are
// split into flowlets: a flow idle for longer than the gap takes the
// current best uplink, otherwise it stays where it is. The load of each
// uplink is a decaying byte count kept in registers; probes and data share
// that estimator.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<16> HULA_PORT = 8855;
const bit<32> FLOWLET_GAP_US = 500;
const bit<32> PROBE_AGE_US = 2000;
const bit<8>  MY_HOP_ID = 0x2a;

typedef bit<8> RackId_t;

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

header l4_ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

header udp_rest_t {
    bit<16> length;
    bit<16> checksum;
}

header hula_t {
    RackId_t dstRack;
    bit<8>   hops;
    bit<16>  maxUtil;
}

header path_hop_t {
    bit<8> hopId;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    l4_ports_t    ports;
    udp_rest_t    udp;
    hula_t        hula;
    path_hop_t[4] path;
}

struct metadata_t {
    RackId_t rack;
    bit<8>   uplink;
    bit<16>  util;
    bit<16>  flow_slot;
    bit<32>  now;
}

parser HulaParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (5, 0, PROTO_TCP): parse_ports;
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.ports);
        pkt.extract(hdr.udp);
        transition select(hdr.ports.dstPort) {
            HULA_PORT: parse_hula;
            default: accept;
        }
    }
    state parse_hula {
        pkt.extract(hdr.hula);
        transition select(hdr.hula.hops) {
            0: accept;
            default: parse_path;
        }
    }
    state parse_path {
        pkt.extract(hdr.path.next);
        transition select(hdr.path.lastIndex == (bit<32>) (hdr.hula.hops - 1)) {
            true: accept;
            false: parse_path;
        }
    }
}

// A decaying load estimate per uplink: the bytes of this packet plus the
// estimate halved for every gap of 256 microseconds since the last update.
control LinkLoad(in bit<8> uplink, in bit<16> bytes, in bit<32> now,
                 out bit<16> load) {
    Register<bit<16>, bit<8>>(256) estimate;
    Register<bit<32>, bit<8>>(256) updated;

    apply {
        bit<16> est = estimate.read(uplink);
        bit<32> then = updated.read(uplink);
        bit<32> idle = now - then;
        if (idle >= 4096) {
            est = 0;
        } else {
            est = est >> (idle[11:8]);
        }
        est = est |+| bytes;
        estimate.write(uplink, est);
        updated.write(uplink, now);
        load = est;
    }
}

control HulaControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<16>, RackId_t>(256) best_util;
    Register<bit<8>, RackId_t>(256) best_uplink;
    Register<bit<32>, RackId_t>(256) best_time;
    Register<bit<8>, bit<16>>(4096) flowlet_uplink;
    Register<bit<32>, bit<16>>(4096) flowlet_time;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) flow_hash;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) rack_hits;
    LinkLoad() load;

    action to_rack(RackId_t rack) {
        meta.rack = rack;
        rack_hits.count();
    }
    action local_host(PortId_t vport) {
        send_to_port(vport);
        rack_hits.count();
        exit;
    }
    table racks {
        key = {
            hdr.ipv4.dstAddr : lpm @name("dst");
        }
        actions = { to_rack; local_host; }
        default_action = to_rack(0);
        pna_direct_counter = rack_hits;
        size = 1024;
    }

    action from_uplink(bit<8> uplink) {
        meta.uplink = uplink;
    }
    table uplink_of_port {
        key = {
            (PortIdUint_t) istd.input_port : range @name("port");
        }
        actions = { from_uplink; NoAction; }
        const entries = {
            0 .. 3 : from_uplink(0);
            4 .. 7 : from_uplink(1);
        }
        default_action = NoAction();
    }

    action use_uplink(PortId_t port) {
        send_to_port(port);
    }
    table uplink_ports {
        key = {
            meta.uplink : exact @name("uplink");
        }
        actions = { use_uplink; }
        const entries = {
            0 : use_uplink((PortId_t) 32w0);
            1 : use_uplink((PortId_t) 32w4);
        }
        default_action = use_uplink((PortId_t) 32w0);
    }

    apply {
        if (!hdr.ipv4.isValid() || istd.parser_error != error.NoError) {
            return;
        }
        meta.now = ((bit<64>) istd.timestamp)[31:0];

        if (hdr.hula.isValid()) {
            // A probe from rack dstRack came in on an uplink: the path's
            // load is the larger of what it carries and our link's load.
            uplink_of_port.apply();
            load.apply(meta.uplink, 16w0, meta.now, meta.util);
            if (meta.util < hdr.hula.maxUtil) {
                meta.util = hdr.hula.maxUtil;
            }
            RackId_t rack = hdr.hula.dstRack;
            bit<16> best = best_util.read(rack);
            bit<8> hop = best_uplink.read(rack);
            bit<32> seen = best_time.read(rack);
            if (meta.util < best || hop == meta.uplink ||
                meta.now - seen > PROBE_AGE_US) {
                best_util.write(rack, meta.util);
                best_uplink.write(rack, meta.uplink);
                best_time.write(rack, meta.now);
            }
            hdr.hula.maxUtil = meta.util;
            // The path records the first hops only, as many as it holds.
            if (hdr.hula.hops < 4) {
                hdr.hula.hops = hdr.hula.hops + 1;
                hdr.path.push_front(1);
                hdr.path[0].setValid();
                hdr.path[0].hopId = MY_HOP_ID;
                hdr.udp.length = hdr.udp.length + 1;
                hdr.ipv4.totalLen = hdr.ipv4.totalLen + 1;
            }
            hdr.udp.checksum = 0;
            send_to_port(istd.input_port);
            return;
        }

        racks.apply();
        if (!hdr.ports.isValid()) {
            meta.uplink = best_uplink.read(meta.rack);
        } else {
            meta.flow_slot = flow_hash.get_hash(16w0,
                {hdr.ipv4.srcAddr, hdr.ipv4.dstAddr, hdr.ipv4.protocol,
                 hdr.ports.srcPort, hdr.ports.dstPort}, 16w4096);
            bit<32> last = flowlet_time.read(meta.flow_slot);
            meta.uplink = flowlet_uplink.read(meta.flow_slot);
            if (meta.now - last > FLOWLET_GAP_US) {
                meta.uplink = best_uplink.read(meta.rack);
                flowlet_uplink.write(meta.flow_slot, meta.uplink);
            }
            flowlet_time.write(meta.flow_slot, meta.now);
        }
        bit<16> ignored;
        load.apply(meta.uplink, hdr.ipv4.totalLen, meta.now, ignored);
        uplink_ports.apply();
    }
}

control HulaDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                hdr.ipv4.totalLen, hdr.ipv4.identification,
                hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.hula);
        pkt.emit(hdr.path);
    }
}

PNA_NIC(HulaParser(), HulaControl(), HulaDeparser()) main;
