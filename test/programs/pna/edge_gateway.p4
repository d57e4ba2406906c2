// An edge gateway on the PNA NIC: a policy table with ternary and range
// keys and constant rules, metered and counted per rule; ECMP next hops
// chosen by a flow hash within the group of the destination (the target
// takes no default action for a table with an action selector, and every
// table has one); per-port counters, a meter and a register
// of the last DSCP seen; unknown sources reported to the controller as
// digests; and a value set of the tunnel ports the controller configures.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;

enum bit<8> Verdict_t { ALLOW = 1, DENY = 2 }

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
}

struct metadata_t {
    bit<16> ecmpBase;
    bit<16> ecmpCount;
    bit<16> ecmpMember;
    bool    tunnel;
    bool    denied;
    PNA_MeterColor_t color;
    PNA_MeterColor_t dscpColor;
}

struct source_digest_t {
    bit<48>  srcAddr;
    PortId_t port;
}

parser GwParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    @brief("UDP ports that carry tunnels")
    value_set<bit<16>>(8) tunnel_ports;

    state start {
        meta.tunnel = false;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.protocol) {
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            tunnel_ports: mark_tunnel;
            default: accept;
        }
    }
    state mark_tunnel {
        meta.tunnel = true;
        transition accept;
    }
}

control GwControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, PortId_t>(512, PNA_CounterType_t.PACKETS_AND_BYTES) port_bytes;
    Meter<bit<8>>(64, PNA_MeterType_t.BYTES) dscp_meter;
    Register<bit<6>, bit<8>>(256) last_dscp;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) rule_hits;
    DirectMeter(PNA_MeterType_t.BYTES) rule_rate;
    Digest<source_digest_t>() unknown_source;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) flow_hash;

    action allow() {
        rule_hits.count();
        meta.color = rule_rate.execute();
    }
    action deny() {
        rule_hits.count();
        drop_packet();
    }
    @brief("Marks a packet with a verdict")
    action verdict(Verdict_t v) {
        rule_hits.count();
        // The target runs no extern call conditionally inside an action:
        // the verdict is acted on after the table.
        meta.denied = v == Verdict_t.DENY;
    }
    table policy {
        key = {
            hdr.ipv4.srcAddr : ternary @name("src");
            hdr.ipv4.dstAddr : ternary @name("dst");
            hdr.udp.dstPort  : range @name("port");
        }
        actions = { allow; deny; verdict; }
        const default_action = allow();
        pna_direct_counter = rule_hits;
        pna_direct_meter = rule_rate;
        const entries = {
            (32w0x0a000000 &&& 32w0xff000000, _, 16w0 .. 16w1023) : deny();
            (_, 32w0xc0a80001, 16w53 .. 16w53) : verdict(Verdict_t.ALLOW);
            (_, _, 16w8000 .. 16w8999) : verdict(Verdict_t.DENY);
        }
        size = 256;
    }

    action set_next_hop(bit<48> dmac, PortId_t port) {
        hdr.ethernet.dstAddr = dmac;
        send_to_port(port);
        port_bytes.count(port);
    }
    action no_route() {
        drop_packet();
    }
    @brief("A group of next hops: its first member and how many there are")
    action set_group(bit<16> base, bit<16> count) {
        meta.ecmpBase = base;
        meta.ecmpCount = count;
    }
    table ecmp_group {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { set_group; no_route; }
        const default_action = no_route();
        size = 1024;
    }
    table ecmp_member {
        key = { meta.ecmpMember : exact @name("member"); }
        actions = { set_next_hop; no_route; }
        const default_action = no_route();
        size = 4096;
    }

    action known() {}
    action learn() {
        unknown_source.pack({hdr.ethernet.srcAddr, istd.input_port});
    }
    table sources {
        key = { hdr.ethernet.srcAddr : exact @name("mac"); }
        actions = { known; @defaultonly learn; }
        const default_action = learn();
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = 4096;
    }

    apply {
        if (hdr.ipv4.isValid()) {
            sources.apply();
            meta.denied = false;
            meta.color = PNA_MeterColor_t.GREEN;
            policy.apply();
            if (meta.denied || meta.color == PNA_MeterColor_t.RED) {
                drop_packet();
            }
            if (ecmp_group.apply().hit) {
                meta.ecmpMember = flow_hash.get_hash(meta.ecmpBase,
                                                     {hdr.ipv4.srcAddr, hdr.ipv4.dstAddr},
                                                     meta.ecmpCount);
                ecmp_member.apply();
            }
            meta.dscpColor = dscp_meter.execute((bit<8>)hdr.ipv4.dscp);
            last_dscp.write((bit<8>)hdr.ipv4.dscp, hdr.ipv4.dscp);
        } else {
            drop_packet();
        }
    }
}

control GwDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
    }
}

@pkginfo(name = "edge_gateway", version = "1.0")
PNA_NIC(GwParser(), GwControl(), GwDeparser()) main;
