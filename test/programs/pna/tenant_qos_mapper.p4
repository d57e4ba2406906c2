// A hierarchical QoS mapper for a multi-tenant NIC. Each packet from a VM
// is classed in three levels, each a control inside the one above: the
// tenant (by VLAN), the application class within the tenant (by DSCP and
// port ranges), and the drop precedence within the class (by the meter of
// the class). The profile of each level is a struct with nested structs;
// the defaults are constants written as nested initialisers, and helper
// functions turn a profile into the class of service and the outer DSCP.
// A packet the tenant has no right to send stops at the first level that
// says so.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_IPV4 = 0x0800;

enum bit<3> Precedence {
    LOW = 0,
    MEDIUM = 1,
    HIGH = 2,
    DISCARD = 7
}

enum bit<8> AppClass {
    BEST_EFFORT = 0,
    BULK = 1,
    INTERACTIVE = 2,
    VOICE = 3,
    CONTROL = 4
}

struct rate_t {
    bit<16> committed;
    bit<16> peak;
}

struct marking_t {
    bit<6> dscp;
    bit<3> pcp;
}

struct class_profile_t {
    AppClass  app;
    marking_t mark;
    rate_t    rate;
    bit<8>    weight;
}

struct tenant_profile_t {
    bit<12>         tenant;
    bool            trusted;
    class_profile_t fallback;
}

const class_profile_t BEST_EFFORT_PROFILE = {
    app = AppClass.BEST_EFFORT,
    mark = { dscp = 0, pcp = 0 },
    rate = { committed = 100, peak = 200 },
    weight = 1
};

const tenant_profile_t UNTRUSTED_TENANT = {
    tenant = 0,
    trusted = false,
    fallback = {
        app = AppClass.BULK,
        mark = { 8, 1 },
        rate = { 10, 20 },
        weight = 1
    }
};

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

header l4_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    ipv4_t     ipv4;
    l4_t       l4;
}

struct metadata_t {
    tenant_profile_t tenant;
    class_profile_t  cls;
    Precedence       precedence;
    bit<16>          queue;
}

parser QosParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            6: parse_l4;
            17: parse_l4;
            default: accept;
        }
    }
    state parse_l4 {
        pkt.extract(hdr.l4);
        transition accept;
    }
}

// The class of service is the weight band, raised for voice and control.
bit<8> class_of_service(in class_profile_t p, in Precedence prec) {
    if (prec == Precedence.DISCARD) {
        return 0;
    }
    if (p.app == AppClass.VOICE || p.app == AppClass.CONTROL) {
        if (prec == Precedence.LOW) {
            return 7;
        }
        return 6;
    }
    bit<8> band = p.weight >> 2;
    if (band > 5) {
        band = 5;
    }
    return band;
}

// Higher precedence lowers the DSCP's drop-precedence bits (AF style).
bit<6> outer_dscp(in marking_t m, in Precedence prec) {
    if (m.dscp[5:3] == 0 || m.dscp[5:3] == 5) {
        return m.dscp;
    }
    return m.dscp[5:3] ++ (bit<2>) (bit<3>) prec ++ m.dscp[0:0];
}

tuple<bit<16>, bit<8>> queue_of(in tenant_profile_t t, in class_profile_t c) {
    return { (bit<16>) t.tenant ^ ((bit<16>) (bit<8>) c.app << 12), c.weight };
}

control PrecedenceLevel(inout metadata_t meta, in bit<16> length) {
    Meter<bit<8>>(256, PNA_MeterType_t.BYTES) class_meters;

    action by_colour(Precedence yellow, Precedence red) {
        PNA_MeterColor_t c = class_meters.execute((bit<8>) meta.cls.app ^ meta.tenant.tenant[7:0]);
        if (c == PNA_MeterColor_t.GREEN) {
            meta.precedence = Precedence.LOW;
        } else if (c == PNA_MeterColor_t.YELLOW) {
            meta.precedence = yellow;
        } else {
            meta.precedence = red;
            if (!meta.tenant.trusted) {
                meta.precedence = Precedence.DISCARD;
            }
        }
    }

    table precedence_policy {
        key = {
            meta.cls.app         : exact;
            meta.tenant.trusted  : exact;
        }
        actions = { by_colour; }
        default_action = by_colour(Precedence.MEDIUM, Precedence.HIGH);
        size = 32;
    }

    apply {
        if (length < 64) {
            meta.precedence = Precedence.LOW;
            return;
        }
        switch (precedence_policy.apply().action_run) {
            by_colour: {
                if (meta.precedence == Precedence.DISCARD) {
                    // An untrusted tenant over its peak has nothing more to say.
                    if (!meta.tenant.trusted) {
                        exit;
                    }
                }
            }
        }
    }
}

control ClassLevel(inout headers_t hdr, inout metadata_t meta) {
    PrecedenceLevel() precedence;

    action set_class(AppClass app, bit<6> dscp, bit<3> pcp, bit<8> weight) {
        meta.cls = { app, { dscp, pcp }, meta.tenant.fallback.rate, weight };
    }
    action use_fallback() {
        meta.cls = meta.tenant.fallback;
    }

    table classes {
        key = {
            meta.tenant.tenant : exact;
            hdr.ipv4.dscp      : ternary;
            hdr.l4.dstPort     : range;
        }
        actions = { set_class; use_fallback; }
        default_action = use_fallback();
        size = 1024;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            meta.cls = BEST_EFFORT_PROFILE;
            meta.precedence = Precedence.LOW;
            return;
        }
        switch (classes.apply().action_run) {
            use_fallback: {
                if (!meta.tenant.trusted) {
                    meta.precedence = Precedence.HIGH;
                    return;
                }
            }
            default: { }
        }
        precedence.apply(meta, hdr.ipv4.totalLen);
    }
}

control TenantLevel(inout headers_t hdr, inout metadata_t meta,
                    in PortId_t port) {
    ClassLevel() classes;

    action tenant(bit<12> id, bit<1> trusted, AppClass app, bit<6> dscp, bit<16> cir) {
        meta.tenant = { id, trusted == 1, { app, { dscp, 0 }, { cir, cir << 1 }, 4 } };
    }
    action untrusted() {
        meta.tenant = UNTRUSTED_TENANT;
    }
    action refuse() {
        meta.precedence = Precedence.DISCARD;
    }

    table tenants {
        key = {
            port                 : exact;
            hdr.vlan.isValid()   : exact;
            hdr.vlan.vid         : ternary;
        }
        actions = { tenant; untrusted; refuse; }
        default_action = refuse();
        size = 4096;
    }

    apply {
        switch (tenants.apply().action_run) {
            refuse: { return; }
            tenant: { classes.apply(hdr, meta); }
            untrusted: {
                meta.cls = meta.tenant.fallback;
                meta.precedence = Precedence.MEDIUM;
            }
        }
    }
}

control QosControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    TenantLevel() levels;
    Counter<bit<32>, Precedence>(8, PNA_CounterType_t.PACKETS_AND_BYTES) by_precedence;

    action uplink(PortId_t port) {
        send_to_port(port);
    }

    table uplinks {
        key = { meta.queue : ternary; }
        actions = { uplink; }
        default_action = uplink((PortId_t) 32w0);
        size = 64;
    }

    apply {
        levels.apply(hdr, meta, istd.input_port);
        by_precedence.count(meta.precedence);
        if (meta.precedence == Precedence.DISCARD) {
            send_to_port((PortId_t) 32w0xff);
            exit;
        }
        tuple<bit<16>, bit<8>> q = queue_of(meta.tenant, meta.cls);
        meta.queue = q[0];
        ostd.class_of_service = (ClassOfService_t) class_of_service(meta.cls, meta.precedence);
        if (hdr.ipv4.isValid()) {
            hdr.ipv4.dscp = outer_dscp(meta.cls.mark, meta.precedence);
        }
        if (hdr.vlan.isValid()) {
            hdr.vlan.pcp = meta.cls.mark.pcp;
            hdr.vlan.dei = (bit<1>) (meta.precedence != Precedence.LOW);
        }
        uplinks.apply();
    }
}

control QosDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // An invalid IPv4 header is not emitted, so its sum does no harm.
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                 hdr.ipv4.totalLen, hdr.ipv4.identification,
                 hdr.ipv4.flags, hdr.ipv4.fragOffset,
                 hdr.ipv4.ttl, hdr.ipv4.protocol,
                 hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.l4);
    }
}

PNA_NIC(QosParser(), QosControl(), QosDeparser()) main;
