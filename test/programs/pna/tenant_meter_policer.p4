// A per-tenant policer that meters VXLAN tenant traffic with direct and indexed meters and remarks or punts by colour.
#include <core.p4>
#include <pna.p4>

typedef bit<24> vni_t;
type bit<16> TenantId_t;
const bit<16> ETH_IPV4 = 0x0800;
const bit<16> VXLAN_PORT = 4789;

enum bit<6> Dscp_t {
    BE   = 0,
    AF11 = 10,
    AF12 = 12,
    AF13 = 14,
    EF   = 46
}

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; Dscp_t dscp; bit<2> ecn; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    bit<32> srcAddr; bit<32> dstAddr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> len; bit<16> checksum; }
header vxlan_t { bit<8> flags; bit<24> rsvd; vni_t vni; bit<8> rsvd2; }

struct headers_t {
    ethernet_t outer_eth;
    ipv4_t     outer_ip;
    udp_t      outer_udp;
    vxlan_t    vxlan;
    ethernet_t inner_eth;
    ipv4_t     inner_ip;
}

struct meta_t {
    TenantId_t       tenant;
    PNA_MeterColor_t color;
    PNA_MeterColor_t classColor;
    bit<2>           tcode;
    bit<2>           ccode;
    bit<8>           cls;
}

parser PolParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.outer_eth);
        transition select(hdr.outer_eth.etherType) {
            ETH_IPV4: outer_ip;
            default: accept;
        }
    }
    state outer_ip {
        pkt.extract(hdr.outer_ip);
        transition select(hdr.outer_ip.ihl, hdr.outer_ip.protocol) {
            (5, 17): outer_udp;
            default: accept;
        }
    }
    state outer_udp {
        pkt.extract(hdr.outer_udp);
        transition select(hdr.outer_udp.dstPort) {
            VXLAN_PORT: vxlan;
            default: accept;
        }
    }
    state vxlan {
        pkt.extract(hdr.vxlan);
        transition select(hdr.vxlan.flags) {
            0x08 &&& 0x08: inner;
            default: accept;
        }
    }
    state inner {
        pkt.extract(hdr.inner_eth);
        transition select(hdr.inner_eth.etherType) {
            ETH_IPV4: inner_ip;
            default: accept;
        }
    }
    state inner_ip { pkt.extract(hdr.inner_ip); transition accept; }
}

bit<2> colour_code(in PNA_MeterColor_t c) {
    if (c == PNA_MeterColor_t.GREEN) {
        return 0;
    } else if (c == PNA_MeterColor_t.YELLOW) {
        return 1;
    }
    return 2;
}

control PolControl(inout headers_t hdr, inout meta_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.BYTES) tenant_meter;
    Meter<bit<8>>(256, PNA_MeterType_t.PACKETS) class_meter;
    Register<bit<32>, bit<2>>(4) colour_stats;

    action set_tenant(TenantId_t t, bit<8> cls) {
        meta.tenant = t;
        meta.cls = cls;
        meta.color = tenant_meter.execute();
    }
    action unknown_tenant() {
        meta.tenant = (TenantId_t) 0;
        meta.color = PNA_MeterColor_t.RED;
    }
    table tenants {
        key = { hdr.vxlan.vni : exact; }
        actions = { set_tenant; @defaultonly unknown_tenant; }
        const default_action = unknown_tenant();
        pna_direct_meter = tenant_meter;
        size = 4096;
    }

    action remark(Dscp_t d) { hdr.inner_ip.dscp = d; }
    action to_cpu() { send_to_port((PortId_t) 0); }
    table colour_action {
        key = {
            meta.tcode : exact @name("tenant_colour");
            meta.ccode : exact @name("class_colour");
        }
        actions = { remark; to_cpu; NoAction; }
        const entries = {
            (0, 0) : NoAction();
            (1, 0) : remark(Dscp_t.AF12);
            (0, 1) : remark(Dscp_t.AF13);
            (2, 2) : to_cpu();
        }
        default_action = remark(Dscp_t.BE);
    }

    apply {
        if (!hdr.inner_ip.isValid()) {
            return;
        }
        tenants.apply();
        meta.classColor = class_meter.execute(meta.cls);
        if (meta.color == PNA_MeterColor_t.GREEN) {
            colour_stats.write(0, colour_stats.read(0) + 1);
        } else if (meta.color == PNA_MeterColor_t.YELLOW) {
            colour_stats.write(1, colour_stats.read(1) + 1);
        } else {
            colour_stats.write(2, colour_stats.read(2) + 1);
        }
        meta.tcode = colour_code(meta.color);
        meta.ccode = colour_code(meta.classColor);
        colour_action.apply();
        send_to_port((PortId_t) (bit<32>) (bit<16>) meta.tenant);
    }
}

control PolDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.outer_eth);
        pkt.emit(hdr.outer_ip);
        pkt.emit(hdr.outer_udp);
        pkt.emit(hdr.vxlan);
        pkt.emit(hdr.inner_eth);
        pkt.emit(hdr.inner_ip);
    }
}

PNA_NIC(PolParser(), PolControl(), PolDeparser()) main;
