// A per-tenant TCP connection-rate limiter for a multi-tenant NIC: a tenant
// is named either by the VLAN tag of its access port or by the VNI of the
// VXLAN overlay it arrives on. Each tenant has a budget of new connections
// (SYNs without ACK) per time window, where the window length is a power of
// two microseconds chosen by the controller, and a signed burst credit that
// widens or narrows the budget. A per-tenant meter smooths the rate inside
// a window. Over budget, a SYN is answered with a reset, sent to the
// controller or dropped, as the tenant's enforcement entry says.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<16> VXLAN_PORT = 4789;
const bit<8>  TCP_FIN = 0x01;
const bit<8>  TCP_SYN = 0x02;
const bit<8>  TCP_RST = 0x04;
const bit<8>  TCP_ACK = 0x10;
const bit<32> TENANT_SLOTS = 1024;
const PortId_t CONTROLLER_PORT = (PortId_t) 32w0xfffffffd;

enum bit<2> TenantSource {
    NONE = 0,
    VLAN = 1,
    VNI  = 2
}

// What the limiter decided for one packet; also the counter row.
enum bit<8> Decision {
    FORWARD   = 0,
    NEW_OK    = 1,
    OVER_RATE = 2,
    OVER_BUDGET = 3,
    NO_TENANT = 4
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header vxlan_t {
    bit<8>  flags;
    bit<24> reserved;
    bit<24> vni;
    bit<8>  reserved2;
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
    vlan_t     vlan;
    ipv4_t     outer_ipv4;
    udp_t      outer_udp;
    vxlan_t    vxlan;
    ethernet_t inner_ethernet;
    ipv4_t     ipv4;
    tcp_t      tcp;
}

struct metadata_t {
    TenantSource     source;
    bit<24>          tenant_key;
    bit<16>          tenant;
    bit<16>          budget;
    int<16>          burst_credit;
    bit<6>           window_shift;
    Decision         decision;
    PNA_MeterColor_t color;
}

parser LimiterParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                     in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_outer_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.source = TenantSource.VLAN;
        meta.tenant_key = (bit<24>) hdr.vlan.vid;
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_outer_ipv4;
            default: accept;
        }
    }
    // The first IPv4 header is the tenant's own unless it carries VXLAN.
    state parse_outer_ipv4 {
        pkt.extract(hdr.outer_ipv4);
        transition select(hdr.outer_ipv4.protocol, hdr.outer_ipv4.fragOffset) {
            (PROTO_UDP, 13w0): parse_outer_udp;
            (PROTO_TCP, 13w0): parse_tcp;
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
    state parse_vxlan {
        pkt.extract(hdr.vxlan);
        // The I flag must be set for the VNI to mean anything.
        verify(hdr.vxlan.flags[3:3] == 1, error.ParserInvalidArgument);
        meta.source = TenantSource.VNI;
        meta.tenant_key = hdr.vxlan.vni;
        pkt.extract(hdr.inner_ethernet);
        transition select(hdr.inner_ethernet.etherType) {
            ETHERTYPE_IPV4: parse_inner_ipv4;
            default: accept;
        }
    }
    state parse_inner_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.protocol, hdr.ipv4.fragOffset) {
            (PROTO_TCP, 13w0): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition accept;
    }
}

bool opens_connection(in bit<8> flags) {
    return (flags & (TCP_SYN | TCP_ACK | TCP_RST)) == TCP_SYN;
}

// Budget left in the window: negative once the tenant is over it. The
// credit is signed so that one tenant can be given less than its plan.
int<32> headroom(in bit<16> budget, in int<16> credit, in bit<16> seen) {
    return (int<32>) (bit<32>) budget + (int<32>) credit - (int<32>) (bit<32>) seen;
}

// Turns a SYN back towards its sender as a RST+ACK for the same segment.
control ResetReply(inout ipv4_t ip, inout tcp_t tcp) {
    apply {
        bit<32> addr = ip.srcAddr;
        ip.srcAddr = ip.dstAddr;
        ip.dstAddr = addr;
        bit<16> port = tcp.srcPort;
        tcp.srcPort = tcp.dstPort;
        tcp.dstPort = port;
        tcp.ackNo = tcp.seqNo + 1;
        tcp.seqNo = 0;
        tcp.flags = TCP_RST | TCP_ACK;
        tcp.window = 0;
        ip.ttl = 64;
    }
}

control LimiterControl(inout headers_t hdr, inout metadata_t meta,
                       in pna_main_input_metadata_t istd,
                       inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<8>>(8, PNA_CounterType_t.PACKETS_AND_BYTES) decisions;
    Register<bit<32>, bit<16>>(TENANT_SLOTS) window_epoch;
    Register<bit<16>, bit<16>>(TENANT_SLOTS) window_syns;
    Meter<bit<16>>(TENANT_SLOTS, PNA_MeterType_t.PACKETS) syn_rate;
    ResetReply() reset_reply;

    action limited(bit<16> tenant, bit<16> budget, int<16> burst_credit,
                   bit<6> window_shift) {
        meta.tenant = tenant;
        meta.budget = budget;
        meta.burst_credit = burst_credit;
        meta.window_shift = window_shift;
    }
    action unlimited(bit<16> tenant) {
        meta.tenant = tenant;
    }
    action no_tenant() {
        meta.decision = Decision.NO_TENANT;
    }
    table tenants {
        key = {
            meta.source     : exact @name("source");
            meta.tenant_key : exact @name("key");
        }
        actions = { limited; unlimited; no_tenant; }
        const default_action = no_tenant();
        size = 4096;
    }

    action forward(PortId_t port) {
        send_to_port(port);
    }
    action answer_reset() {
        send_to_port(istd.input_port);
    }
    action to_controller() {
        send_to_port(CONTROLLER_PORT);
    }
    action discard() {
        drop_packet();
    }
    // What to do with a decision; a tenant may override the default per
    // decision with a higher priority entry.
    table enforce {
        key = {
            meta.decision : exact @name("decision");
            meta.tenant   : ternary @name("tenant");
        }
        actions = { forward; answer_reset; to_controller; discard; }
        default_action = discard();
        size = 256;
    }

    apply {
        if (!hdr.tcp.isValid()) {
            decisions.count((bit<8>) Decision.FORWARD);
            exit;
        }
        meta.decision = Decision.FORWARD;
        switch (tenants.apply().action_run) {
            limited: {
                if (opens_connection(hdr.tcp.flags)) {
                    bit<16> slot = meta.tenant & (bit<16>) (TENANT_SLOTS - 1);
                    bit<64> ts = (bit<64>) istd.timestamp;
                    bit<32> epoch = (bit<32>) (ts >> meta.window_shift);
                    bit<16> seen = window_syns.read(slot);
                    if (window_epoch.read(slot) != epoch) {
                        window_epoch.write(slot, epoch);
                        seen = 0;
                    }
                    seen = seen |+| 1;
                    window_syns.write(slot, seen);
                    meta.color = syn_rate.execute(slot);
                    if (headroom(meta.budget, meta.burst_credit, seen) < 0) {
                        meta.decision = Decision.OVER_BUDGET;
                    } else if (meta.color == PNA_MeterColor_t.RED) {
                        meta.decision = Decision.OVER_RATE;
                    } else {
                        meta.decision = Decision.NEW_OK;
                    }
                }
            }
            no_tenant: {
                // Teardown of an unknown tenant's flows still passes, so
                // that a removed tenant's connections can close.
                if ((hdr.tcp.flags & (TCP_FIN | TCP_RST)) != 0) {
                    meta.decision = Decision.FORWARD;
                }
            }
        }
        switch (enforce.apply().action_run) {
            answer_reset: {
                // Tunnelled traffic is answered on its inner headers and
                // goes back through the tunnel it came from.
                if (hdr.ipv4.isValid()) {
                    reset_reply.apply(hdr.ipv4, hdr.tcp);
                    bit<32> vtep = hdr.outer_ipv4.srcAddr;
                    hdr.outer_ipv4.srcAddr = hdr.outer_ipv4.dstAddr;
                    hdr.outer_ipv4.dstAddr = vtep;
                    hdr.outer_udp.checksum = 0;
                } else {
                    reset_reply.apply(hdr.outer_ipv4, hdr.tcp);
                }
            }
            default: {}
        }
        decisions.count((bit<8>) meta.decision);
    }
}

control LimiterDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                        in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    InternetChecksum() outer_ck;
    apply {
        outer_ck.clear();
        outer_ck.add({ hdr.outer_ipv4.version, hdr.outer_ipv4.ihl,
                       hdr.outer_ipv4.diffserv, hdr.outer_ipv4.totalLen,
                       hdr.outer_ipv4.identification, hdr.outer_ipv4.flags,
                       hdr.outer_ipv4.fragOffset, hdr.outer_ipv4.ttl,
                       hdr.outer_ipv4.protocol, hdr.outer_ipv4.srcAddr,
                       hdr.outer_ipv4.dstAddr });
        hdr.outer_ipv4.hdrChecksum = outer_ck.get();
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                 hdr.ipv4.totalLen, hdr.ipv4.identification,
                 hdr.ipv4.flags, hdr.ipv4.fragOffset,
                 hdr.ipv4.ttl, hdr.ipv4.protocol,
                 hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.outer_ipv4);
        pkt.emit(hdr.outer_udp);
        pkt.emit(hdr.vxlan);
        pkt.emit(hdr.inner_ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(LimiterParser(), LimiterControl(), LimiterDeparser()) main;
