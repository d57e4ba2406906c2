// A multi-tenant ACL on the PNA NIC. Every packet belongs to a tenant,
// found from its port and VLAN. One ACL control, declared once, is applied
// for each direction: an instance for traffic leaving the hosts and one
// for traffic arriving from the network, with their own direction tag,
// default verdict and table sizes given as constructor arguments. Each ACL
// has base rules (initial entries, prioritised, with masks and ranges)
// beside the controller's, and its actions in an action profile. Verdicts are a
// serializable enum handled in a switch; a denial is reported to the
// controller once per tenant and rule through a digest, with a bitmap of
// reported rules kept in a register. Tuples carry the hash inputs of the
// per-tenant load spreading, and a nested control rewrites the VLAN tag.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_ICMP = 1;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<12> TENANT_NONE = 0;
// Ports 0..7 face the hosts, the rest the network.
const bit<32> HOST_PORTS = 8;
const bit<32> RULE_WORDS = 1 << 6;

enum bit<8> Verdict_t {
    PERMIT   = 0x01,
    DENY     = 0x02,
    REDIRECT = 0x03,
    LOG      = 0x80
}

enum bit<1> Dir_t {
    EGRESS  = 0,
    INGRESS = 1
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

header l4_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

header icmp_t {
    bit<8>  type;
    bit<8>  code;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    ipv4_t     ipv4;
    l4_t       l4;
    icmp_t     icmp;
}

struct acl_result_t {
    Verdict_t verdict;
    bit<16>   rule;
    PortId_t  redirect;
}

struct tenant_t {
    bit<12> id;
    bit<12> outerVid;
    bool    known;
}

struct metadata_t {
    tenant_t     tenant;
    Dir_t        dir;
    acl_result_t acl;
    bit<16>      sport;
    bit<16>      dport;
    bit<32>      spread;
}

struct deny_digest_t {
    bit<12>  tenant;
    Dir_t    dir;
    bit<16>  rule;
    bit<32>  src;
    bit<32>  dst;
}

// Word and bit of a (tenant, rule) pair in the bitmap of reported denials.
bit<32> report_word(in bit<12> tenant, in bit<16> rule) {
    return ((bit<32>)tenant ++ rule[5:0])[31:0] >> 5 & (RULE_WORDS - 1);
}

parser AclParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.sport = 0;
        meta.dport = 0;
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
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (13w0, PROTO_TCP): parse_l4;
            (13w0, PROTO_UDP): parse_l4;
            (13w0, PROTO_ICMP): parse_icmp;
            default: accept;
        }
    }
    state parse_l4 {
        pkt.extract(hdr.l4);
        meta.sport = hdr.l4.srcPort;
        meta.dport = hdr.l4.dstPort;
        transition accept;
    }
    state parse_icmp {
        pkt.extract(hdr.icmp);
        meta.dport = hdr.icmp.type ++ hdr.icmp.code;
        transition accept;
    }
}

// The ACL of one direction. The caller gives the direction, the verdict of
// a packet no rule matches and how many rules the controller may add.
control TenantAcl(in headers_t hdr, in metadata_t meta, out acl_result_t result)
                 (Dir_t dir, Verdict_t miss_verdict, bit<32> profile_size) {
    ActionProfile(profile_size) acl_actions;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) rule_hits;

    action permit(bit<16> rule) {
        rule_hits.count();
        result.verdict = Verdict_t.PERMIT;
        result.rule = rule;
    }
    action deny(bit<16> rule) {
        rule_hits.count();
        result.verdict = Verdict_t.DENY;
        result.rule = rule;
    }
    action redirect(bit<16> rule, PortId_t port) {
        rule_hits.count();
        result.verdict = Verdict_t.REDIRECT;
        result.rule = rule;
        result.redirect = port;
    }
    table rules {
        key = {
            meta.tenant.id     : exact @name("tenant");
            hdr.ipv4.srcAddr   : ternary @name("src");
            hdr.ipv4.dstAddr   : ternary @name("dst");
            hdr.ipv4.protocol  : ternary @name("proto");
            meta.dport         : range @name("dport");
        }
        actions = { permit; deny; redirect; }
        pna_implementation = acl_actions;
        pna_direct_counter = rule_hits;
        size = 2048;
    }

    action base_permit() {
        result.verdict = Verdict_t.PERMIT;
        result.rule = 16w0xffff;
    }
    action base_deny(bit<16> rule) {
        result.verdict = Verdict_t.DENY;
        result.rule = rule;
    }
    action base_miss() {
        result.verdict = miss_verdict;
        result.rule = 0;
    }
    // Rules every tenant gets: no spoofed loopback, no SMB or telnet into
    // a tenant, ICMP echo always allowed.
    table base_rules {
        key = {
            hdr.ipv4.srcAddr  : ternary @name("src");
            hdr.ipv4.protocol : ternary @name("proto");
            meta.dport        : range @name("dport");
        }
        actions = { base_permit; base_deny; base_miss; }
        const default_action = base_miss();
        entries = {
            priority = 40: (32w0x7f000000 &&& 32w0xff000000, _, _) : base_deny(16w1);
            priority = 30: (_, PROTO_ICMP, 16w0x0800 .. 16w0x08ff) : base_permit();
            priority = 20: (_, PROTO_TCP, 16w445 .. 16w445) : base_deny(16w2);
            priority = 15: (_, PROTO_TCP, 16w23 .. 16w23) : base_deny(16w3);
        }
        size = 16;
    }

    apply {
        result.verdict = miss_verdict;
        result.rule = 0;
        result.redirect = (PortId_t)32w0;
        if (!hdr.ipv4.isValid()) {
            return;
        }
        switch (rules.apply().action_run) {
            permit: {}
            deny: {}
            redirect: {}
            default: {
                // Nothing of the tenant's own matched: the base rules decide.
                if (dir == Dir_t.INGRESS || meta.tenant.known) {
                    base_rules.apply();
                }
            }
        }
    }
}

// Writes the tag the packet leaves with; an untagged packet gets one.
control VlanRewrite(inout headers_t hdr, in bit<12> vid, in bit<3> pcp) {
    apply {
        if (!hdr.vlan.isValid()) {
            hdr.vlan.setValid();
            hdr.vlan.dei = 0;
            hdr.vlan.etherType = hdr.ethernet.etherType;
            hdr.ethernet.etherType = ETHERTYPE_VLAN;
        }
        hdr.vlan.vid = vid;
        hdr.vlan.pcp = pcp;
    }
}

control AclControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    TenantAcl(Dir_t.EGRESS, Verdict_t.PERMIT, 1024) from_host_acl;
    TenantAcl(Dir_t.INGRESS, Verdict_t.DENY, 4096) from_net_acl;
    VlanRewrite() tagger;
    Digest<deny_digest_t>() denials;
    Register<bit<32>, bit<32>>(RULE_WORDS) reported;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) spread_hash;

    action set_tenant(bit<12> tenant, bit<12> outer_vid) {
        meta.tenant.id = tenant;
        meta.tenant.outerVid = outer_vid;
        meta.tenant.known = true;
    }
    action no_tenant() {
        meta.tenant.id = TENANT_NONE;
        meta.tenant.outerVid = 0;
        meta.tenant.known = false;
    }
    table tenants {
        key = {
            istd.input_port : exact @name("port");
            hdr.vlan.vid    : ternary @name("vid");
        }
        actions = { set_tenant; no_tenant; }
        const default_action = no_tenant();
        size = 4096;
    }

    action forward(PortId_t port, bit<3> pcp) {
        send_to_port(port);
        ostd.class_of_service = (ClassOfService_t)(bit<8>)pcp;
    }
    action flood_blocked() {
        drop_packet();
    }
    table forwarding {
        key = {
            meta.tenant.id       : exact @name("tenant");
            hdr.ethernet.dstAddr : exact @name("dmac");
            meta.spread          : selector;
        }
        actions = { forward; flood_blocked; }
        @name("fwd_selector")
        pna_implementation = ActionSelector(PNA_HashAlgorithm_t.CRC16, 512, 12);
        size = 8192;
    }

    apply {
        tenants.apply();
        if ((bit<32>)istd.input_port < HOST_PORTS) {
            meta.dir = Dir_t.EGRESS;
            from_host_acl.apply(hdr, meta, meta.acl);
        } else {
            meta.dir = Dir_t.INGRESS;
            from_net_acl.apply(hdr, meta, meta.acl);
        }

        switch (meta.acl.verdict) {
            Verdict_t.DENY: {
                bit<32> word = report_word(meta.tenant.id, meta.acl.rule);
                bit<32> bits = reported.read(word);
                bit<32> mask = 32w1 << (bit<8>)meta.acl.rule[4:0];
                if ((bits & mask) == 0) {
                    reported.write(word, bits | mask);
                    denials.pack({meta.tenant.id, meta.dir, meta.acl.rule,
                                  hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
                }
                drop_packet();
                exit;
            }
            Verdict_t.REDIRECT: {
                send_to_port(meta.acl.redirect);
                exit;
            }
            default: {}
        }

        tuple<bit<32>, bit<32>, bit<16>, bit<16>> flow =
            {hdr.ipv4.srcAddr, hdr.ipv4.dstAddr, meta.sport, meta.dport};
        meta.spread = spread_hash.get_hash(flow);
        forwarding.apply();
        if (meta.dir == Dir_t.INGRESS && meta.tenant.known) {
            tagger.apply(hdr, meta.tenant.outerVid, hdr.ipv4.tos[7:5]);
        }
    }
}

control AclDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.l4);
        pkt.emit(hdr.icmp);
    }
}

PNA_NIC(AclParser(), AclControl(), AclDeparser()) main;
