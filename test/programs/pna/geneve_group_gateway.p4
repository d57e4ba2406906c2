// geneve_group_gateway: a Geneve tunnel gateway for the tenant VMs behind
// this NIC, with group-based policy carried in a Geneve option.
//
// From a VM's vport (which names the tenant's VNI and the VM's security
// group), the tenant's routes send the inner IPv4 packet to a VM on this host
// (hairpin, through the group ACL) or to a remote tunnel endpoint: wrapped in
// outer Ethernet/IPv4/UDP/Geneve with a group-policy option holding the
// source group, a hashed outer UDP source port, and a per-tenant meter
// (yellow leaves with outer DSCP 0, red is discarded).
// From the uplink, the Geneve options are walked one by one into a stack: the
// group-policy option, wherever it sits, gives the source group, and an
// unknown critical option makes the packet undeliverable. Accepted frames
// lose their outer headers and reach the VM's vport if the group ACL permits.
// The NIC cannot drop: discarded frames go to a sink vport, and a register
// counts them per reason.
#include <core.p4>
#include <pna.p4>

typedef bit<48> MacAddr_t;
typedef bit<32> Ip4Addr_t;
typedef bit<24> Vni_t;
typedef bit<16> Group_t;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_TEB  = 0x6558;
const bit<8>  PROTO_TCP = 6;   const bit<8> PROTO_UDP = 17;
const bit<16> GENEVE_PORT = 6081;
const bit<16> GP_CLASS = 0x0103; const bit<8> GP_TYPE = 0x01;   // our group-policy option
const PortId_t SINK_PORT = (PortId_t) 32w0x3f;      // the host driver discards what arrives here
const PortId_t HOST_STACK_PORT = (PortId_t) 32w0;   // the host's own network stack
// Outer IPv4, UDP, Geneve, our option and the inner Ethernet header.
const bit<16> ENCAP_OVERHEAD = 20 + 8 + 8 + 8 + 14;

enum bit<8> Discard_t {
    NONE = 0, NO_TENANT = 1, NO_ROUTE = 2, ACL = 3, CRITICAL_OPT = 4, RATE = 5, BAD_PACKET = 6
}
error { GeneveVersion, GeneveOptionLength }
header ethernet_t { MacAddr_t dstAddr; MacAddr_t srcAddr; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<6> dscp; bit<2> ecn; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum; Ip4Addr_t srcAddr; Ip4Addr_t dstAddr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
header l4_ports_t { bit<16> srcPort; bit<16> dstPort; }
header geneve_t {
    bit<2> version; bit<6> optLen; bit<1> oam; bit<1> critical; bit<6> reserved;
    bit<16> protocol; Vni_t vni; bit<8> reserved2;
}
// Every option starts with this; len 4-byte words of data follow. The top
// bit of the type marks a critical option.
header geneve_opt_t { bit<16> optClass; bit<8> optType; bit<3> reserved; bit<5> len; }
header group_policy_t { bit<16> flags; Group_t group; }

// Bytes an option takes in the option list, its 4-byte header included.
bit<8> option_bytes(in bit<5> data_words) { return 4 + ((bit<8>) data_words << 2); }

struct headers_t {
    ethernet_t      outer_ethernet;
    ipv4_t          outer_ipv4;
    udp_t           outer_udp;
    geneve_t        geneve;
    geneve_opt_t[4] opts;
    group_policy_t  gp;
    ethernet_t      ethernet;
    ipv4_t          ipv4;
    l4_ports_t      l4;
}

struct metadata_t {
    bool from_uplink; bool unknown_critical; bit<8> opt_bytes_left;
    Vni_t vni; bit<16> tenant; Group_t src_group; Group_t dst_group; Discard_t reason;
}

parser GatewayParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                     in pna_main_parser_input_metadata_t istd) {
    value_set<bit<32>>(4) uplink_ports;
    state start {
        transition select((bit<32>) istd.input_port) {
            uplink_ports: parse_outer_ethernet;
            default: parse_inner_ethernet;
        }
    }
    state parse_outer_ethernet {
        meta.from_uplink = true;
        pkt.extract(hdr.outer_ethernet);
        transition select(hdr.outer_ethernet.etherType) { ETHERTYPE_IPV4: parse_outer_ipv4; default: accept; }
    }
    state parse_outer_ipv4 {
        pkt.extract(hdr.outer_ipv4);
        transition select(hdr.outer_ipv4.ihl, hdr.outer_ipv4.fragOffset, hdr.outer_ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_outer_udp;
            default: accept;
        }
    }
    state parse_outer_udp {
        pkt.extract(hdr.outer_udp);
        transition select(hdr.outer_udp.dstPort) { GENEVE_PORT: parse_geneve; default: accept; }
    }
    state parse_geneve {
        pkt.extract(hdr.geneve);
        verify(hdr.geneve.version == 0, error.GeneveVersion);
        meta.opt_bytes_left = (bit<8>) hdr.geneve.optLen << 2;
        transition parse_options;
    }
    state parse_options {
        transition select(meta.opt_bytes_left, hdr.geneve.protocol) {
            (0, ETHERTYPE_TEB): parse_inner_ethernet;
            (0, _): accept;
            default: parse_one_option;
        }
    }
    state parse_one_option {
        pkt.extract(hdr.opts.next);
        bit<8> opt_bytes = option_bytes(hdr.opts.last.len);
        verify(opt_bytes <= meta.opt_bytes_left, error.GeneveOptionLength);
        meta.opt_bytes_left = meta.opt_bytes_left - opt_bytes;
        transition select(hdr.opts.last.optClass, hdr.opts.last.optType, hdr.opts.last.len) {
            (GP_CLASS, GP_TYPE, 1): parse_group_policy;
            (_, 8w0x80 &&& 8w0x80, _): unknown_critical_option;
            default: skip_option_data;
        }
    }
    state parse_group_policy { pkt.extract(hdr.gp); transition parse_options; }
    state unknown_critical_option { meta.unknown_critical = true; transition skip_option_data; }
    state skip_option_data {
        pkt.advance((bit<32>) hdr.opts.last.len << 5);
        transition parse_options;
    }
    state parse_inner_ethernet {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) { ETHERTYPE_IPV4: parse_inner_ipv4; default: accept; }
    }
    state parse_inner_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_l4;
            (5, 0, PROTO_UDP): parse_l4;
            default: accept;
        }
    }
    state parse_l4 { pkt.extract(hdr.l4); transition accept; }
}

// Wraps the inner frame for the remote endpoint; our own addresses and the
// uplink come from the gateway's settings (one default entry).
control Encapsulate(inout headers_t hdr, in Vni_t vni, in Group_t group,
                    in Ip4Addr_t remote_vtep, in MacAddr_t nexthop_mac) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) flow_hash;
    action use_uplink(PortId_t port, MacAddr_t local_mac, Ip4Addr_t local_vtep) {
        hdr.outer_ethernet = { nexthop_mac, local_mac, ETHERTYPE_IPV4 };
        hdr.outer_ipv4 = { 4, 5, hdr.ipv4.dscp, 0, hdr.ipv4.totalLen + ENCAP_OVERHEAD,
                           0, 3w0b010, 0, 64, PROTO_UDP, 0, local_vtep, remote_vtep };
        send_to_port(port);
    }
    table gateway_settings {
        key = { }
        actions = { use_uplink; }
        default_action = use_uplink(HOST_STACK_PORT, 48w0x020000000001, 32w0x0a000001);
    }
    apply {
        gateway_settings.apply();
        bit<16> entropy = flow_hash.get_hash(16w0xc000, { hdr.ipv4.srcAddr, hdr.ipv4.dstAddr,
            hdr.ipv4.protocol, hdr.l4.srcPort, hdr.l4.dstPort }, 16w0x4000);
        hdr.outer_udp = { entropy, GENEVE_PORT, hdr.ipv4.totalLen + (ENCAP_OVERHEAD - 20), 0 };
        hdr.geneve = { 0, 2, 0, 0, 0, ETHERTYPE_TEB, vni, 0 };
        hdr.opts[0] = { GP_CLASS, GP_TYPE, 0, 1 };
        hdr.gp = { 0, group };
    }
}

control GatewayControl(inout headers_t hdr, inout metadata_t meta,
                       in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) vni_hits;
    Meter<bit<16>>(1024, PNA_MeterType_t.BYTES) tenant_rate;
    Register<bit<32>, bit<8>>(8) discards;
    Encapsulate() encap;
    Ip4Addr_t remote_vtep = 0; MacAddr_t nexthop_mac = 0;

    action discard(Discard_t reason) { meta.reason = reason; send_to_port(SINK_PORT); }
    action vm_port(Vni_t vni, bit<16> tenant, Group_t group) {
        meta.vni = vni; meta.tenant = tenant; meta.src_group = group;
    }
    table vports {
        key = { istd.input_port : exact @name("port"); }
        actions = { vm_port; discard; }
        default_action = discard(Discard_t.NO_TENANT);
        size = 256;
    }
    action tunnel_to(Ip4Addr_t vtep, MacAddr_t nexthop) { remote_vtep = vtep; nexthop_mac = nexthop; }
    action local_vm(PortId_t port, Group_t group) { meta.dst_group = group; send_to_port(port); }
    table tenant_routes {
        key = { meta.tenant : exact @name("tenant"); hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { tunnel_to; local_vm; discard; }
        default_action = discard(Discard_t.NO_ROUTE);
        size = 8192;
    }
    action tenant_of(bit<16> tenant) { vni_hits.count(); meta.tenant = tenant; }
    table vnis {
        key = { hdr.geneve.vni : exact @name("vni"); }
        actions = { tenant_of; discard; }
        default_action = discard(Discard_t.NO_TENANT);
        pna_direct_counter = vni_hits;
        size = 4096;
    }
    table vm_macs {
        key = { meta.tenant : exact @name("tenant"); hdr.ethernet.dstAddr : exact @name("mac"); }
        actions = { local_vm; discard; }
        default_action = discard(Discard_t.NO_ROUTE);
        size = 8192;
    }

    // Group ACL: the matching rule of highest priority decides.
    action permit() { }
    table group_acl {
        key = {
            meta.src_group    : range @name("src_group");
            meta.dst_group    : range @name("dst_group");
            hdr.ipv4.protocol : ternary @name("proto");
            hdr.l4.dstPort    : range @name("dport");
        }
        actions = { permit; discard; }
        const default_action = discard(Discard_t.ACL);
        entries = {
            // Infrastructure groups (1-99) reach everything.
            priority = 100: (1 .. 99, _, _, _) : permit();
            // Web tier (1000-1999) to the database tier, PostgreSQL only.
            priority = 50: (1000 .. 1999, 2000 .. 2999, PROTO_TCP, 5432 .. 5432) : permit();
            priority = 40: (_, 2000 .. 2999, _, _) : discard(Discard_t.ACL);
            // Anyone to the web tier on the web ports; within a tier, anything.
            priority = 31: (_, 1000 .. 1999, PROTO_TCP, 80 .. 80) : permit();
            priority = 30: (_, 1000 .. 1999, PROTO_TCP, 443 .. 443) : permit();
            priority = 10: (1000 .. 1999, 1000 .. 1999, _, _) : permit();
        }
        size = 256;
    }

    apply {
        bool check_acl = false;
        meta.reason = Discard_t.NONE;
        if (istd.parser_error != error.NoError) {
            discard(Discard_t.BAD_PACKET);
        } else if (meta.from_uplink) {
            if (!hdr.geneve.isValid() || !hdr.ipv4.isValid()) {
                send_to_port(HOST_STACK_PORT);     // not tunnelled: the host's own
            } else if (meta.unknown_critical) {
                discard(Discard_t.CRITICAL_OPT);
            } else if (vnis.apply().hit && vm_macs.apply().hit) {
                meta.src_group = hdr.gp.isValid() ? hdr.gp.group : 16w0;
                check_acl = true;
                hdr.outer_ethernet.setInvalid(); hdr.outer_ipv4.setInvalid();
                hdr.outer_udp.setInvalid(); hdr.geneve.setInvalid();
                hdr.opts.pop_front(4);
                hdr.gp.setInvalid();
            }
        } else if (!hdr.ipv4.isValid()) {
            discard(Discard_t.BAD_PACKET);
        } else if (vports.apply().hit) {
            switch (tenant_routes.apply().action_run) {
                tunnel_to: {
                    PNA_MeterColor_t colour = tenant_rate.execute(meta.tenant);
                    if (colour == PNA_MeterColor_t.RED) {
                        discard(Discard_t.RATE);
                    } else {
                        encap.apply(hdr, meta.vni, meta.src_group, remote_vtep, nexthop_mac);
                        if (colour == PNA_MeterColor_t.YELLOW) {
                            hdr.outer_ipv4.dscp = 0;
                        }
                    }
                }
                local_vm: { check_acl = true; }
            }
        }
        if (check_acl) {
            group_acl.apply();
        }
        if (meta.reason != Discard_t.NONE) {
            bit<8> idx = (bit<8>) meta.reason;
            discards.write(idx, discards.read(idx) + 1);
        }
    }
}

control GatewayDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                        in pna_main_output_metadata_t ostd) {
    InternetChecksum() outer_ck;
    apply {
        outer_ck.clear();
        outer_ck.add({ hdr.outer_ipv4.version, hdr.outer_ipv4.ihl, hdr.outer_ipv4.dscp,
                       hdr.outer_ipv4.ecn, hdr.outer_ipv4.totalLen, hdr.outer_ipv4.identification,
                       hdr.outer_ipv4.flags, hdr.outer_ipv4.fragOffset, hdr.outer_ipv4.ttl,
                       hdr.outer_ipv4.protocol, hdr.outer_ipv4.srcAddr, hdr.outer_ipv4.dstAddr });
        hdr.outer_ipv4.hdrChecksum = outer_ck.get();
        pkt.emit(hdr);   // every valid header, in the order of headers_t
    }
}

PNA_NIC(GatewayParser(), GatewayControl(), GatewayDeparser()) main;
