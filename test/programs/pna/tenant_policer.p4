// A two-level ingress policer for a multi-tenant NIC. Each tenant (found
// from the VLAN and the source prefix) has a meter of its own, and so has
// the tenant's service class; a packet takes the worse of the two colours.
// Packets are counted per tenant and final colour. Green traffic keeps its
// DSCP; yellow traffic is remarked by a rule table keyed on the colour and
// service class, and marked congested when it is ECN-capable; red traffic
// is dropped and counted per class, and the tenant's register takes the
// time. The network's own control traffic, found by a range rule table with
// a direct meter and counter of its own, is never dropped while within the
// rule's rate. The deparser makes the IPv4 checksum again.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<2>  ECN_NOT_ECT = 0;
const bit<2>  ECN_CE = 3;
const bit<2>  CODE_GREEN = 0;
const bit<2>  CODE_YELLOW = 1;
const bit<2>  CODE_RED = 2;

typedef bit<10> TenantId_t;
typedef bit<3>  ServiceClass_t;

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
    bit<6>  dscp;
    bit<2>  ecn;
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

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    ipv4_t     ipv4;
    l4_ports_t ports;
}

struct metadata_t {
    TenantId_t       tenant;
    ServiceClass_t   serviceClass;
    bit<16>          dstPort;
    PNA_MeterColor_t color;
    PNA_MeterColor_t controlColor;
    bit<2>           colourCode;
    bool             isControl;
    bool             tenantKnown;
}

parser PolicerParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.protocol) {
            PROTO_TCP: parse_ports;
            PROTO_UDP: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        meta.dstPort = hdr.ports.dstPort;
        transition accept;
    }
}

control PolicerControl(inout headers_t hdr, inout metadata_t meta,
                       in pna_main_input_metadata_t istd,
                       inout pna_main_output_metadata_t ostd) {
    Meter<TenantId_t>(1024, PNA_MeterType_t.BYTES) tenant_meter;
    Meter<ServiceClass_t>(8, PNA_MeterType_t.BYTES) class_meter;
    // Cell: tenant * 4 + colour.
    Counter<bit<64>, bit<12>>(4096, PNA_CounterType_t.PACKETS_AND_BYTES) tenant_colours;
    Counter<bit<32>, ServiceClass_t>(8, PNA_CounterType_t.PACKETS) class_drops;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) control_hits;
    DirectMeter(PNA_MeterType_t.PACKETS) control_rate;
    // The time (in the NIC's timestamp unit) each tenant last went red.
    Register<bit<32>, TenantId_t>(1024) last_red;

    // --- Which tenant sent the packet --------------------------------------
    action set_tenant(TenantId_t tenant, ServiceClass_t cls) {
        meta.tenant = tenant;
        meta.serviceClass = cls;
        meta.tenantKnown = true;
    }
    action no_tenant() {
        meta.tenantKnown = false;
    }
    table tenants {
        key = {
            hdr.vlan.isValid() : exact @name("tagged");
            hdr.vlan.vid       : ternary @name("vlan");
            hdr.ipv4.srcAddr   : lpm @name("src");
        }
        actions = { set_tenant; no_tenant; }
        const default_action = no_tenant();
        size = 4096;
    }

    // --- Control traffic of the network ----------------------------------
    action control_traffic() {
        meta.isControl = true;
        meta.controlColor = control_rate.execute();
    }
    action data_traffic() {
        meta.isControl = false;
    }
    table control_rules {
        key = {
            hdr.ipv4.protocol : exact @name("proto");
            meta.dstPort      : range @name("port");
        }
        actions = { control_traffic; data_traffic; }
        const default_action = data_traffic();
        pna_direct_counter = control_hits;
        pna_direct_meter = control_rate;
        const entries = {
            (PROTO_TCP, 16w179 .. 16w179) : control_traffic();
            (PROTO_UDP, 16w3784 .. 16w3785) : control_traffic();
            (PROTO_UDP, 16w520 .. 16w521) : control_traffic();
            (PROTO_UDP, 16w67 .. 16w68) : control_traffic();
        }
        size = 16;
    }

    // --- Marking ----------------------------------------------------------
    action set_dscp(bit<6> dscp) {
        hdr.ipv4.dscp = dscp;
    }
    action keep_dscp() {}
    table remark {
        key = {
            meta.colourCode    : exact @name("color");
            meta.serviceClass  : exact @name("class");
        }
        actions = { set_dscp; keep_dscp; }
        const default_action = keep_dscp();
        const entries = {
            (CODE_YELLOW, 0) : set_dscp(0);
            (CODE_YELLOW, 1) : set_dscp(10);
            (CODE_YELLOW, 2) : set_dscp(18);
            (CODE_YELLOW, 5) : set_dscp(34);
            (CODE_RED, 5)    : set_dscp(8);
        }
        size = 16;
    }

    // The colour as the controller sees it, in counters and rule keys.
    action count_colour() {
        meta.colourCode = meta.color == PNA_MeterColor_t.GREEN ? CODE_GREEN :
                          (meta.color == PNA_MeterColor_t.YELLOW ? CODE_YELLOW : CODE_RED);
        tenant_colours.count(meta.tenant ++ meta.colourCode);
    }

    action forward(PortId_t port) {
        send_to_port(port);
    }
    table egress_port {
        key = { hdr.ethernet.dstAddr : exact @name("dmac"); }
        actions = { forward; NoAction; }
        const default_action = NoAction();
        size = 1024;
    }

    apply {
        // Non-IP traffic is not policed.
        if (hdr.ipv4.isValid()) {
            tenants.apply();
            if (!meta.tenantKnown) {
                drop_packet();
                exit;
            }

            // The meters are colour-blind: the packet takes the worse of
            // the tenant's colour and its class's.
            PNA_MeterColor_t tenantColor = tenant_meter.execute(meta.tenant);
            PNA_MeterColor_t classColor = class_meter.execute(meta.serviceClass);
            if (tenantColor == PNA_MeterColor_t.RED || classColor == PNA_MeterColor_t.RED) {
                meta.color = PNA_MeterColor_t.RED;
            } else if (tenantColor == PNA_MeterColor_t.YELLOW ||
                       classColor == PNA_MeterColor_t.YELLOW) {
                meta.color = PNA_MeterColor_t.YELLOW;
            } else {
                meta.color = PNA_MeterColor_t.GREEN;
            }

            // Control traffic within its own rate is never dropped.
            meta.isControl = false;
            control_rules.apply();
            if (meta.isControl && meta.controlColor != PNA_MeterColor_t.RED &&
                meta.color == PNA_MeterColor_t.RED) {
                meta.color = PNA_MeterColor_t.YELLOW;
            }

            switch (meta.color) {
                PNA_MeterColor_t.RED: {
                    last_red.write(meta.tenant, (bit<32>)(bit<64>)istd.timestamp);
                    class_drops.count(meta.serviceClass);
                    drop_packet();
                }
                PNA_MeterColor_t.YELLOW: {
                    if (hdr.ipv4.ecn != ECN_NOT_ECT) {
                        hdr.ipv4.ecn = ECN_CE;
                    }
                }
            }
            count_colour();
            remark.apply();
        }
        egress_port.apply();
    }
}

control PolicerDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                        in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // DSCP and ECN may have changed: the header checksum is made again.
        // The target's deparser runs no conditions; without an IPv4 header
        // the sum goes into a header that is not emitted.
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(PolicerParser(), PolicerControl(), PolicerDeparser()) main;
