// LACP / Slow-protocols responder with a LAG egress chooser.
// Slow-protocol frames (0x8809) from the wire: LACPDUs go to the host LACP
// daemon vport; marker-information PDUs are answered by the NIC (marker
// response on the ingress link, source MAC rewritten to the port's MAC).
// Host traffic is hashed over the members of its LAG and sent on one member.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
type bit<16> LagId_t;
typedef bit<4> Bucket_t;

const bit<16> ETYPE_SLOW = 0x8809;
const bit<16> ETYPE_VLAN = 0x8100;
const bit<16> ETYPE_IPV4 = 0x0800;
const mac_t SLOW_MAC = 0x0180c2000002;
const PortId_t LACPD_VPORT = (PortId_t)32w0x200;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;

enum bit<8> SlowSub_t { LACP = 1, MARKER = 2, OAM = 3 }

header ethernet_t { mac_t dst; mac_t src; bit<16> etype; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etype; }
header slow_t { SlowSub_t subtype; bit<8> version; }
header lacp_tlv_t {
    bit<8> tlv_type; bit<8> len; bit<16> sys_prio; mac_t sys;
    bit<16> key; bit<16> port_prio; bit<16> port; bit<8> state; bit<24> rsvd;
}
header marker_tlv_t {
    bit<8> tlv_type; bit<8> len; bit<16> req_port; mac_t req_sys;
    bit<32> req_xid; bit<16> pad;
}
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> len; bit<16> id;
    bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> proto; bit<16> csum;
    bit<32> src; bit<32> dst;
}
header l4_ports_t { bit<16> sport; bit<16> dport; }

header_union marker_u { marker_tlv_t info; marker_tlv_t resp; }

struct lacp_pdu_t { lacp_tlv_t actor; lacp_tlv_t partner; }
struct slow_hdrs_t { slow_t slow; lacp_pdu_t lacp; marker_u marker; }
struct headers_t {
    ethernet_t eth;
    vlan_t     vlan;
    slow_hdrs_t sp;
    ipv4_t     ipv4;
    l4_ports_t l4;
}

struct lag_meta_t { LagId_t lag; bit<16> hash; Bucket_t bucket; }
struct metadata_t {
    lag_meta_t lag;
    bit<2>     slow_kind;   // 0 none, 1 lacp, 2 marker, 3 other
    bool       answered;
}

// Early-return classification with an out parameter.
bool classify_slow(in slow_hdrs_t sp, out bit<2> kind) {
    kind = 0;
    if (!sp.slow.isValid()) { return false; }
    if (sp.slow.subtype == SlowSub_t.LACP) { kind = 1; return true; }
    if (sp.marker.info.isValid() && sp.marker.info.tlv_type == 1) {
        kind = 2;
        return true;
    }
    kind = 3;
    return true;
}

void fold16(inout bit<16> h, in bit<32> v) {
    h = h ^ v[31:16] ^ v[15:0];
}

parser SlowParser(packet_in pkt, out slow_hdrs_t sp) {
    state start {
        pkt.extract(sp.slow);
        transition select(sp.slow.subtype, sp.slow.version) {
            (SlowSub_t.LACP, 8w1): lacp;
            (SlowSub_t.MARKER, _): marker;
            default: accept;
        }
    }
    state lacp {
        pkt.extract(sp.lacp.actor);
        pkt.extract(sp.lacp.partner);
        transition accept;
    }
    state marker {
        pkt.extract(sp.marker.info);
        transition accept;
    }
}

parser MainParserImpl(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                      in pna_main_parser_input_metadata_t istd) {
    SlowParser() slow_p;
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etype) {
            ETYPE_VLAN: vlan;
            ETYPE_SLOW: slow;
            ETYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etype) {
            ETYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state slow {
        slow_p.apply(pkt, hdr.sp);
        transition accept;
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.proto, hdr.ipv4.frag) {
            (8w6, 13w0) : l4;
            (8w17, 13w0): l4;
            default: accept;
        }
    }
    state l4 { pkt.extract(hdr.l4); transition accept; }
}

// Generic swap control with a type parameter.
control Swap<T>(inout T a, inout T b) {
    apply { T t = a; a = b; b = t; }
}

// Per-class packet counter, instantiated several times with different bases.
control ClassCounter(in bit<2> kind)(bit<32> base) {
    Register<bit<32>, bit<32>>(64) ctr;
    apply {
        bit<32> i = base + (bit<32>)kind;
        ctr.write(i, ctr.read(i) + 1);
    }
}

control MainControlImpl(inout headers_t hdr, inout metadata_t meta,
                        in pna_main_input_metadata_t istd,
                        inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) lag_hash;
    Swap<mac_t>() swap_mac;
    ClassCounter(32w0) rx_ctr;
    ClassCounter(32w16) tx_ctr;
    mac_t port_mac = 0;

    action to_lacpd() { send_to_port(LACPD_VPORT); }
    action to_host() { send_to_port(HOST_VPORT); }
    @name("set_port_mac") action set_port_mac(mac_t m) { port_mac = m; }
    action set_lag(LagId_t lag) { meta.lag.lag = lag; }
    action no_lag() { meta.lag.lag = (LagId_t)16w0; }
    action use_member(PortId_t p) { send_to_port(p); }

    @name("port_mac_table") table port_macs {
        key = { istd.input_port: exact @name("port"); }
        actions = { set_port_mac; @defaultonly NoAction; }
        default_action = NoAction();
        size = 64;
    }

    table lag_of_port {
        key = { istd.input_port: exact; }
        actions = { set_lag; no_lag; }
        default_action = no_lag();
        size = 256;
    }

    // Member chooser: lag id and hash bucket (a slice of the hash).
    table lag_member {
        key = {
            meta.lag.lag: exact;
            meta.lag.hash[3:0]: exact @name("bucket");
        }
        actions = { use_member; to_host; }
        default_action = to_host();
        size = 4096;
    }

    // A small fixed LAG (id 1) with two members, buckets split by the top bit.
    table fixed_lag {
        key = {
            meta.lag.lag: exact;
            meta.lag.hash[3:0]: ternary;
        }
        actions = { use_member; NoAction; }
        const entries = {
            ((LagId_t)16w1, 4w0 &&& 4w8): use_member((PortId_t)(24w0 ++ 8w1));
            ((LagId_t)16w1, 4w8 &&& 4w8): use_member((PortId_t)(24w0 ++ 8w2));
            ((LagId_t)(8w0 ++ 8w2), (bit<4>)(2w1 ++ 2w0) &&& 4w0xc): use_member((PortId_t)32w3);
        }
        default_action = NoAction();
    }

    action answer_marker() {
        hdr.sp.marker.resp = hdr.sp.marker.info;
        hdr.sp.marker.resp.tlv_type = 2;
        send_to_port(istd.input_port);
    }

    apply {
        bit<2> kind;
        bool is_slow = classify_slow(hdr.sp, kind);
        rx_ctr.apply(kind);
        if (is_slow) {
            switch (kind) {
                2w1: { to_lacpd(); }
                2w2: {
                    if (port_macs.apply().hit) {
                        swap_mac.apply(hdr.eth.dst, hdr.eth.src);
                        hdr.eth.dst = SLOW_MAC;
                        hdr.eth.src = port_mac;
                        answer_marker();
                        meta.answered = true;
                    } else {
                        to_lacpd();
                    }
                }
                2w0:
                default: { to_host(); }
            }
            tx_ctr.apply(kind);
            return;
        }
        if ((bit<32>)istd.input_port < 32w0x100) {
            to_host();
            return;
        }
        // Host traffic: choose an uplink member.
        meta.lag.hash = lag_hash.get_hash({hdr.eth.src, hdr.eth.dst});
        if (hdr.ipv4.isValid()) {
            fold16(meta.lag.hash, hdr.ipv4.src);
            fold16(meta.lag.hash, hdr.ipv4.dst);
            if (hdr.l4.isValid()) {
                fold16(meta.lag.hash, hdr.l4.sport ++ hdr.l4.dport);
            }
        }
        meta.lag.bucket = meta.lag.hash[3:0];
        switch (lag_of_port.apply().action_run) {
            set_lag: {
                if (fixed_lag.apply().miss) {
                    lag_member.apply();
                }
            }
            no_lag: { to_host(); }
        }
        tx_ctr.apply(2w3);
    }
}

control MainDeparserImpl(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                         in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.sp);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.l4);
    }
}

PNA_NIC(MainParserImpl(), MainControlImpl(), MainDeparserImpl()) main;
