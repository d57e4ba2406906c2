// Multi-tenant VXLAN / Geneve gateway.
// Tunnelled frames from the network (VXLAN on 4789, Geneve on 6081) are mapped
// by (tunnel kind, VNI) to a tenant. Per tenant, the gateway re-encapsulates
// toward the tenant's remote site: Geneve to Geneve with the tenant option
// (class TENANT_CLASS) rewritten to the remote site's class and type, the
// original option kept in the last free slot under PRESERVE_CLASS; Geneve to
// VXLAN (options stripped); VXLAN to Geneve (no options). Inner IPv4/IPv6 is
// parsed into a union; its DSCP selects the outer DSCP.
#include <core.p4>
#include <pna.p4>

#define MAX_OPTS 4

typedef bit<48> mac_t;
typedef bit<32> ip4_t;
typedef bit<24> vni_t;
type bit<16> TenantId_t;

const bit<16> ETYPE_IPV4 = 0x0800;
const bit<16> ETYPE_IPV6 = 0x86dd;
const bit<16> VXLAN_PORT = 4789;
const bit<16> GENEVE_PORT = 6081;
const bit<16> TENANT_CLASS = 0x0105;
const bit<16> PRESERVE_CLASS = 0xfff0;

enum bit<2> Tun_t { NONE = 0, VXLAN = 1, GENEVE = 2 }

error { GeneveOptionOverrun }

header ethernet_t { mac_t dst; mac_t src; bit<16> etype; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<6> dscp; bit<2> ecn; bit<16> len; bit<16> id;
    bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> proto; bit<16> csum;
    ip4_t src; ip4_t dst;
}
header ipv6_t {
    bit<4> version; bit<6> dscp; bit<2> ecn; bit<20> flow; bit<16> plen;
    bit<8> next; bit<8> hops; bit<128> src; bit<128> dst;
}
header udp_t { bit<16> sport; bit<16> dport; bit<16> len; bit<16> csum; }
header vxlan_t { bit<8> flags; bit<24> rsvd; vni_t vni; bit<8> rsvd2; }
header geneve_t {
    bit<2> ver; bit<6> opt_len; bit<1> oam; bit<1> crit; bit<6> rsvd;
    bit<16> proto; vni_t vni; bit<8> rsvd2;
}
header geneve_opt_t {
    bit<16> cls; bit<8> type; bit<3> flags; bit<5> len;
    varbit<992> data;
}

header_union l3_u { ipv4_t v4; ipv6_t v6; }

struct outer_t { ethernet_t eth; ipv4_t ip; udp_t udp; }
struct tunnel_t { vxlan_t vxlan; geneve_t geneve; geneve_opt_t[MAX_OPTS] opts; }
struct inner_t { ethernet_t eth; l3_u l3; }
struct headers_t { outer_t outer; tunnel_t tun; inner_t inner; }

struct gw_meta_t {
    Tun_t in_kind;
    vni_t in_vni;
    bit<8> opt_words;
    TenantId_t tenant;
}
struct metadata_t { gw_meta_t gw; l3_u l3_copy; }

parser ExtractOne<H>(packet_in pkt, out H h) {
    state start { pkt.extract(h); transition accept; }
}

parser InnerParser(packet_in pkt, out inner_t inner)(bool allow_v6) {
    state start {
        pkt.extract(inner.eth);
        transition select(inner.eth.etype, allow_v6) {
            (ETYPE_IPV4, _): v4;
            (ETYPE_IPV6, true): v6;
            default: accept;
        }
    }
    state v4 { pkt.extract(inner.l3.v4); transition accept; }
    state v6 { pkt.extract(inner.l3.v6); transition accept; }
}

parser MainParserImpl(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                      in pna_main_parser_input_metadata_t istd) {
    ExtractOne<vxlan_t>() vxlan_p;
    ExtractOne<geneve_t>() geneve_p;
    InnerParser(true) inner_vx;
    InnerParser(false) inner_gn;
    state start {
        meta.gw.in_kind = Tun_t.NONE;
        pkt.extract(hdr.outer.eth);
        transition select(hdr.outer.eth.etype) {
            ETYPE_IPV4: ip;
            default: accept;
        }
    }
    state ip {
        pkt.extract(hdr.outer.ip);
        transition select(hdr.outer.ip.proto, hdr.outer.ip.ihl) {
            (17, 5): udp;
            default: accept;
        }
    }
    state udp {
        pkt.extract(hdr.outer.udp);
        transition select(hdr.outer.udp.dport) {
            VXLAN_PORT: vxlan;
            GENEVE_PORT: geneve;
            default: accept;
        }
    }
    state vxlan {
        vxlan_p.apply(pkt, hdr.tun.vxlan);
        meta.gw.in_kind = Tun_t.VXLAN;
        meta.gw.in_vni = hdr.tun.vxlan.vni;
        inner_vx.apply(pkt, hdr.inner);
        transition accept;
    }
    state geneve {
        geneve_p.apply(pkt, hdr.tun.geneve);
        meta.gw.in_kind = Tun_t.GENEVE;
        meta.gw.in_vni = hdr.tun.geneve.vni;
        meta.gw.opt_words = (bit<8>)hdr.tun.geneve.opt_len;
        transition select(hdr.tun.geneve.ver, hdr.tun.geneve.proto) {
            (0, 0x6558): options;
            default: accept;
        }
    }
    state options {
        transition select(meta.gw.opt_words) {
            0: geneve_inner;
            default: one_option;
        }
    }
    state one_option {
        bit<5> words = pkt.lookahead<bit<32>>()[4:0];
        verify(meta.gw.opt_words > (bit<8>)words, error.GeneveOptionOverrun);
        pkt.extract(hdr.tun.opts.next, (bit<32>)words * 32);
        meta.gw.opt_words = meta.gw.opt_words - 1 - (bit<8>)words;
        transition options;
    }
    state geneve_inner {
        inner_gn.apply(pkt, hdr.inner);
        transition accept;
    }
}

control Pick<T>(in bool c, in T a, in T b, out T r) {
    apply { if (c) { r = a; } else { r = b; } }
}

// Rewrite one option in place when it is the tenant option; keep a copy.
bool rewrite_opt(inout geneve_opt_t o, in bit<16> cls, in bit<8> type,
                 out geneve_opt_t orig) {
    orig = o;
    if (!o.isValid()) { return false; }
    if (o.cls != TENANT_CLASS) { return false; }
    o.cls = cls;
    o.type = type;
    return true;
}

// Fix the outer lengths after the tunnel header grew by add or shrank by sub bytes.
void adjust_len(inout outer_t o, in bit<16> add, in bit<16> sub) {
    if (add == sub) { return; }
    o.ip.len = o.ip.len + add - sub;
    o.udp.len = o.udp.len + add - sub;
}

bit<6> inner_dscp(in l3_u u) {
    if (u.v4.isValid()) { return u.v4.dscp; }
    if (u.v6.isValid()) { return u.v6.dscp; }
    return 0;
}

control MainControlImpl(inout headers_t hdr, inout metadata_t meta,
                        in pna_main_input_metadata_t istd,
                        inout pna_main_output_metadata_t ostd) {
    Pick<bit<6>>() pick_dscp;
    Pick<vni_t>() pick_vni;
    bit<16> new_cls = 0;
    bit<8> new_type = 0;
    vni_t out_vni = 0;
    ip4_t remote = 0;
    bool keep_dscp = false;

    action to_geneve(TenantId_t t, vni_t vni, ip4_t dst, bit<16> cls, bit<8> type) {
        meta.gw.tenant = t; out_vni = vni; remote = dst; new_cls = cls; new_type = type;
    }
    action to_vxlan(TenantId_t t, vni_t vni, ip4_t dst) {
        meta.gw.tenant = t; out_vni = vni; remote = dst;
    }
    action unknown_tenant() { send_to_port((PortId_t)32w0x100); }

    @name("tenant_map") table tenants {
        key = {
            meta.gw.in_kind: exact @name("kind");
            meta.gw.in_vni: exact @name("vni");
        }
        actions = { to_geneve; to_vxlan; unknown_tenant; }
        default_action = unknown_tenant();
        const entries = {
            (Tun_t.VXLAN, 24w0x00_10_00 | 24w5): to_geneve((TenantId_t)16w5, 5, 32w0x0a000005,
                                                           TENANT_CLASS + 1, (bit<8>)(4w0 ++ 4w3));
            (Tun_t.GENEVE, (vni_t)(8w0 ++ 16w7)): to_vxlan((TenantId_t)16w7, 24w7 << 4, 0x0a000007);
        }
        size = 4096;
    }

    action set_route(mac_t dmac, mac_t smac, PortId_t port) {
        hdr.outer.eth.dst = dmac;
        hdr.outer.eth.src = smac;
        send_to_port(port);
    }
    table underlay {
        key = { remote: lpm; }
        actions = { set_route; @defaultonly unknown_tenant; }
        default_action = unknown_tenant();
        size = 1024;
    }

    apply {
        if (meta.gw.in_kind == Tun_t.NONE) { return; }
        meta.l3_copy = hdr.inner.l3;
        switch (tenants.apply().action_run) {
            to_geneve: {
                if (hdr.tun.vxlan.isValid()) {
                    hdr.tun.geneve.setValid();
                    hdr.tun.geneve = { 0, 0, 0, 0, 0, 0x6558, 0, 0 };
                    hdr.tun.vxlan.setInvalid();
                    hdr.outer.udp.dport = GENEVE_PORT;
                } else {
                    geneve_opt_t saved;
                    bool done = rewrite_opt(hdr.tun.opts[0], new_cls, new_type, saved);
                    if (!done) { done = rewrite_opt(hdr.tun.opts[1], new_cls, new_type, saved); }
                    if (!done) { done = rewrite_opt(hdr.tun.opts[2], new_cls, new_type, saved); }
                    if (done && !hdr.tun.opts[3].isValid()) {
                        hdr.tun.opts[3] = saved;
                        hdr.tun.opts[3].cls = PRESERVE_CLASS;
                        hdr.tun.geneve.opt_len = hdr.tun.geneve.opt_len + 1 + (bit<6>)saved.len;
                        adjust_len(hdr.outer, ((bit<16>)saved.len + 1) << 2, 0);
                    }
                }
                hdr.tun.geneve.vni = out_vni;
            }
            to_vxlan: {
                hdr.tun.vxlan.setValid();
                hdr.tun.vxlan.flags = 0x08;
                hdr.tun.vxlan.rsvd = 0;
                hdr.tun.vxlan.rsvd2 = 0;
                pick_vni.apply(hdr.tun.geneve.isValid(), out_vni, meta.gw.in_vni, hdr.tun.vxlan.vni);
                if (hdr.tun.geneve.isValid()) {
                    adjust_len(hdr.outer, 0, (bit<16>)hdr.tun.geneve.opt_len << 2);
                }
                hdr.tun.geneve.setInvalid();
                hdr.tun.opts[0].setInvalid();
                hdr.tun.opts[1].setInvalid();
                hdr.tun.opts[2].setInvalid();
                hdr.tun.opts[3].setInvalid();
                hdr.outer.udp.dport = VXLAN_PORT;
            }
            default: { return; }
        }
        bit<6> d = inner_dscp(meta.l3_copy);
        keep_dscp = d != 0;
        pick_dscp.apply(keep_dscp, d, hdr.outer.ip.dscp, hdr.outer.ip.dscp);
        hdr.outer.ip.dst = remote;
        hdr.outer.udp.csum = 0;
        if (underlay.apply().miss) { return; }
        hdr.outer.ip.ttl = 64;
    }
}

control MainDeparserImpl(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                         in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({ hdr.outer.ip.version, hdr.outer.ip.ihl, hdr.outer.ip.dscp, hdr.outer.ip.ecn,
                 hdr.outer.ip.len, hdr.outer.ip.id, hdr.outer.ip.flags, hdr.outer.ip.frag,
                 hdr.outer.ip.ttl, hdr.outer.ip.proto, hdr.outer.ip.src, hdr.outer.ip.dst });
        hdr.outer.ip.csum = ck.get();
        pkt.emit(hdr.outer);
        pkt.emit(hdr.tun);
        pkt.emit(hdr.inner);
    }
}

PNA_NIC(MainParserImpl(), MainControlImpl(), MainDeparserImpl()) main;
