// A virtual-switch datapath as a NIC offload runs it: the port is
// classified (VM port or uplink), VXLAN from the uplink is terminated,
// established flows are found in a conntrack table, then two ACL stages
// (a fixed ternary pre-filter and a tenant ACL), L2 and L3 lookup, source
// NAT towards the uplink, a QoS class and the egress/mirror choice. Each
// stage leaves its result in a nested metadata struct that the later
// stages read; table results steer the chain through switch(action_run),
// .hit and .miss.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<16> VXLAN_PORT = 4789;
const PortId_t CPU_PORT = (PortId_t) 32w64;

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

header vxlan_t {
    bit<8>  flags;
    bit<24> reserved;
    bit<24> vni;
    bit<8>  reserved2;
}

struct headers_t {
    ethernet_t outer_ethernet;
    ipv4_t     outer_ipv4;
    udp_t      outer_udp;
    vxlan_t    vxlan;
    ethernet_t ethernet;
    ipv4_t     ipv4;
    tcp_t      tcp;
    udp_t      udp;
}

struct port_info_t {
    bit<16> bridge;
    bit<8>  tenant;
    bit<1>  is_uplink;
}

struct flow_info_t {
    bit<16> sport;
    bit<16> dport;
    bit<1>  established;
    bit<1>  denied;
}

struct fwd_info_t {
    bit<32>  nexthop;
    bit<48>  dmac;
    PortId_t port;
    bit<1>   routed;
    bit<1>   flood;
}

struct vs_meta_t {
    port_info_t src;
    flow_info_t flow;
    fwd_info_t  fwd;
    bit<3>      qos;
    bit<8>      mirror_session;
}

parser VsParser(packet_in pkt, out headers_t hdr, inout vs_meta_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.outer_ethernet);
        transition select(hdr.outer_ethernet.etherType) {
            ETHERTYPE_IPV4: parse_outer_ipv4;
            default: accept;
        }
    }
    state parse_outer_ipv4 {
        pkt.extract(hdr.outer_ipv4);
        transition select(hdr.outer_ipv4.protocol) {
            PROTO_UDP: parse_outer_udp;
            PROTO_TCP: parse_plain_tcp;
            default: accept;
        }
    }
    state parse_outer_udp {
        pkt.extract(hdr.outer_udp);
        transition select(hdr.outer_udp.dstPort) {
            VXLAN_PORT: parse_vxlan;
            default: accept;
        }
    }
    // Untunnelled TCP from a VM: the outer headers are the flow's own.
    state parse_plain_tcp {
        pkt.extract(hdr.tcp);
        transition accept;
    }
    state parse_vxlan {
        pkt.extract(hdr.vxlan);
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_inner_ipv4;
            default: accept;
        }
    }
    state parse_inner_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.protocol) {
            PROTO_TCP: parse_inner_tcp;
            PROTO_UDP: parse_inner_udp;
            default: accept;
        }
    }
    state parse_inner_tcp {
        pkt.extract(hdr.tcp);
        transition accept;
    }
    state parse_inner_udp {
        pkt.extract(hdr.udp);
        transition accept;
    }
}

control VsControl(inout headers_t hdr, inout vs_meta_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) ct_hits;

    // Stage 1: port classification.
    action vm_port(bit<16> bridge, bit<8> tenant) {
        meta.src.bridge = bridge;
        meta.src.tenant = tenant;
        meta.src.is_uplink = 0;
    }
    action uplink_port() {
        meta.src.is_uplink = 1;
    }
    action unknown_port() {
        drop_packet();
        exit;
    }
    table port_class {
        key = { istd.input_port : exact @name("port"); }
        actions = { vm_port; uplink_port; unknown_port; }
        const default_action = unknown_port();
        size = 256;
    }

    // Stage 2: tunnel termination; the VNI names the bridge and tenant.
    action decap(bit<16> bridge, bit<8> tenant) {
        meta.src.bridge = bridge;
        meta.src.tenant = tenant;
        hdr.outer_ethernet.setInvalid();
        hdr.outer_ipv4.setInvalid();
        hdr.outer_udp.setInvalid();
        hdr.vxlan.setInvalid();
    }
    table tunnel_term {
        key = {
            hdr.outer_ipv4.dstAddr : exact @name("vtep");
            hdr.vxlan.vni          : exact @name("vni");
        }
        actions = { decap; NoAction; }
        default_action = NoAction();
        size = 1024;
    }

    // Stage 3: conntrack. Ports come from whichever L4 header is there.
    action ct_established() {
        meta.flow.established = 1;
    }
    action ct_new() {
        meta.flow.established = 0;
    }
    table conntrack {
        key = {
            hdr.ipv4.srcAddr : exact @name("src");
            hdr.ipv4.dstAddr : exact @name("dst");
            hdr.ipv4.protocol : exact @name("proto");
            meta.flow.sport  : exact @name("sport");
            meta.flow.dport  : exact @name("dport");
        }
        actions = { ct_established; ct_new; }
        const default_action = ct_new();
        pna_direct_counter = ct_hits;
        size = 65536;
    }

    // Stage 4: a fixed pre-filter of infrastructure ports.
    action deny() {
        meta.flow.denied = 1;
    }
    action allow() {
        meta.flow.denied = 0;
    }
    action to_cpu() {
        meta.fwd.port = CPU_PORT;
        meta.flow.denied = 0;
    }
    table prefilter {
        key = {
            hdr.ipv4.protocol : ternary @name("proto");
            meta.flow.dport   : ternary @name("dport");
            hdr.tcp.flags     : ternary @name("tcp_flags");
        }
        actions = { deny; allow; to_cpu; }
        const entries = {
            (PROTO_UDP, 16w67, _)           : to_cpu();
            (PROTO_UDP, 16w68, _)           : to_cpu();
            (PROTO_UDP, 16w123, _)          : allow();
            (PROTO_UDP, 16w161, _)          : deny();
            (PROTO_UDP, 16w1900, _)         : deny();
            (PROTO_UDP, 16w11211, _)        : deny();
            (PROTO_TCP, 16w23, _)           : deny();
            (PROTO_TCP, 16w132 &&& 16w0xfffc, _) : deny();
            (PROTO_TCP, 16w445, _)          : deny();
            (PROTO_TCP, _, 8w0x03 &&& 8w0x03)    : deny();
            (PROTO_TCP, _, 8w0x00)          : deny();
            (8w1, _, _)                     : allow();
        }
        const default_action = allow();
    }

    // Stage 5: tenant ACL, for new flows only.
    table tenant_acl {
        key = {
            meta.src.tenant   : exact @name("tenant");
            hdr.ipv4.dstAddr  : ternary @name("dst");
            meta.flow.dport   : range @name("dport");
        }
        actions = { deny; allow; }
        default_action = deny();
        size = 4096;
    }

    // Stage 6: L2 lookup in the bridge.
    action l2_forward(PortId_t port) {
        meta.fwd.port = port;
    }
    action l2_to_router() {
        meta.fwd.routed = 1;
    }
    action l2_flood() {
        meta.fwd.flood = 1;
    }
    table l2_fdb {
        key = {
            meta.src.bridge     : exact @name("bridge");
            hdr.ethernet.dstAddr : exact @name("dmac");
        }
        actions = { l2_forward; l2_to_router; l2_flood; }
        default_action = l2_flood();
        size = 16384;
    }

    // Stage 7: L3 lookup; the next hop's MAC is a second table.
    action set_nexthop(bit<32> nexthop, PortId_t port) {
        meta.fwd.nexthop = nexthop;
        meta.fwd.port = port;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
    }
    table l3_route {
        key = {
            meta.src.tenant  : exact @name("vrf");
            hdr.ipv4.dstAddr : lpm @name("dst");
        }
        actions = { set_nexthop; deny; }
        default_action = deny();
        size = 8192;
    }
    action set_dmac(bit<48> dmac) {
        meta.fwd.dmac = dmac;
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = dmac;
    }
    table neighbour {
        key = { meta.fwd.nexthop : exact @name("nexthop"); }
        actions = { set_dmac; deny; }
        default_action = deny();
        size = 8192;
    }

    // Stage 8: source NAT of VM traffic leaving on an uplink.
    action snat(bit<32> addr) {
        hdr.ipv4.srcAddr = addr;
    }
    action snat_port(bit<32> addr, bit<16> port) {
        snat(addr);
        hdr.tcp.srcPort = port;
    }
    table nat {
        key = {
            meta.src.tenant  : exact @name("tenant");
            hdr.ipv4.srcAddr : exact @name("src");
        }
        actions = { snat; snat_port; NoAction; }
        default_action = NoAction();
        size = 2048;
    }

    // Stage 9: QoS class from the DSCP, per tenant.
    action set_qos(bit<3> cls) {
        meta.qos = cls;
        ostd.class_of_service = (ClassOfService_t) (bit<8>) cls;
    }
    table qos {
        key = {
            meta.src.tenant        : exact @name("tenant");
            hdr.ipv4.diffserv[7:2] : exact @name("dscp");
        }
        actions = { set_qos; }
        default_action = set_qos(0);
        size = 512;
    }

    // Stage 10: egress and mirror selection; a key-less table whose
    // default action the controller sets with its session.
    action mirror_to(bit<8> session) {
        meta.mirror_session = session;
        mirror_packet((MirrorSlotId_t) 8w0, (MirrorSessionId_t) (bit<16>) session);
    }
    table mirror_select {
        actions = { mirror_to; }
        default_action = mirror_to(0);
    }
    action flood_port(PortId_t port) {
        meta.fwd.port = port;
    }
    table flood_group {
        key = { meta.src.bridge : exact @name("bridge"); }
        actions = { flood_port; }
        default_action = flood_port(CPU_PORT);
        size = 4096;
    }

    apply {
        switch (port_class.apply().action_run) {
            uplink_port: {
                // Only VXLAN is accepted from an uplink.
                if (!hdr.vxlan.isValid() || tunnel_term.apply().miss) {
                    drop_packet();
                    exit;
                }
            }
            vm_port: {
                // A VM's frame is parsed as the outer layer: move it in.
                hdr.ethernet = hdr.outer_ethernet;
                hdr.outer_ethernet.setInvalid();
                if (hdr.outer_ipv4.isValid()) {
                    hdr.ipv4 = hdr.outer_ipv4;
                    hdr.outer_ipv4.setInvalid();
                }
            }
        }

        if (hdr.ipv4.isValid()) {
            if (hdr.tcp.isValid()) {
                meta.flow.sport = hdr.tcp.srcPort;
                meta.flow.dport = hdr.tcp.dstPort;
            } else if (hdr.udp.isValid()) {
                meta.flow.sport = hdr.udp.srcPort;
                meta.flow.dport = hdr.udp.dstPort;
            }
            conntrack.apply();
            if (meta.flow.established == 0) {
                prefilter.apply();
                if (meta.flow.denied == 0 && meta.fwd.port != CPU_PORT) {
                    tenant_acl.apply();
                }
            }
            if (meta.flow.denied == 1) {
                drop_packet();
                exit;
            }
        }

        if (meta.fwd.port != CPU_PORT) {
            switch (l2_fdb.apply().action_run) {
                l2_to_router: {
                    if (hdr.ipv4.isValid() && hdr.ipv4.ttl > 1) {
                        if (l3_route.apply().hit && meta.flow.denied == 0) {
                            neighbour.apply();
                        }
                    } else {
                        meta.flow.denied = 1;
                    }
                }
                l2_flood: {
                    flood_group.apply();
                }
            }
        }
        if (meta.flow.denied == 1) {
            drop_packet();
            exit;
        }

        if (meta.fwd.routed == 1 && meta.src.is_uplink == 0 && hdr.ipv4.isValid()) {
            nat.apply();
        }
        if (hdr.ipv4.isValid()) {
            qos.apply();
        }
        // New TCP flows with a high QoS class are mirrored for inspection.
        if (meta.flow.established == 0 && hdr.tcp.isValid()
                && ((bit<8>) meta.qos << 4)[7:6] != 0) {
            mirror_select.apply();
        }
        send_to_port(meta.fwd.port);
    }
}

control VsDeparser(packet_out pkt, inout headers_t hdr, in vs_meta_t meta,
                   in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                 hdr.ipv4.totalLen, hdr.ipv4.identification,
                 hdr.ipv4.flags, hdr.ipv4.fragOffset,
                 hdr.ipv4.ttl, hdr.ipv4.protocol,
                 hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.outer_ethernet);
        pkt.emit(hdr.outer_ipv4);
        pkt.emit(hdr.outer_udp);
        pkt.emit(hdr.vxlan);
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(VsParser(), VsControl(), VsDeparser()) main;
