// The IPv4 multicast forwarding plane of a PIM sparse-mode router on the
// PNA NIC. Each arriving frame is mapped to a layer-3 interface by its
// port and VLAN; the IPv4 checksum is verified in the parser for plain
// headers and for those with the single Router Alert option that IGMP
// carries, while other options send the packet to the controller. IGMP
// and the link-local PIM messages are punted through a policer. Group
// ranges say whether a group is any-source (with its rendezvous point) or
// source-specific, and administrative scope boundaries are ranges of
// groups per interface. A packet follows its (S,G) route, or for an
// any-source group its (*,G) route, after a reverse-path check on the
// arrival interface; one that arrives on an outgoing interface of its own
// route is copied to the controller for a PIM assert, at most once per
// interval per interface. The first-hop designated router wraps packets
// of directly connected sources that have no (S,G) state yet in a PIM
// Register towards the rendezvous point, and a rendezvous point unwraps
// the Registers sent to it and forwards the inner packet down the shared
// tree. Active sources are learnt into an add-on-miss table whose expiry
// is the (S,G) keepalive timer. Copies leave by one port and a mirror
// session per outgoing list, with the TTL one lower and the checksum
// updated incrementally.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_IGMP = 2;
const bit<8>  PROTO_PIM = 103;
const bit<32> ROUTER_ALERT = 0x94040000;
const bit<32> ALL_PIM_ROUTERS = 0xe000000d;
const bit<32> ASSERT_INTERVAL_US = 1000000;

typedef bit<8>  IfIndex_t;
typedef bit<32> Ipv4Addr_t;
typedef bit<16> NextHop_t;

error { Ipv4Version, Ipv4Checksum, PimVersion }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }

header ipv4_t {
    bit<4>     version;
    bit<4>     ihl;
    bit<8>     diffserv;
    bit<16>    totalLen;
    bit<16>    identification;
    bit<3>     flags;
    bit<13>    fragOffset;
    bit<8>     ttl;
    bit<8>     protocol;
    bit<16>    hdrChecksum;
    Ipv4Addr_t srcAddr;
    Ipv4Addr_t dstAddr;
}
header ipv4_word_t { bit<32> word; }
header ipv4_options_t { varbit<320> data; }

header pim_t { bit<4> version; bit<4> type; bit<8> reserved; bit<16> checksum; }
header pim_register_t { bit<1> border; bit<1> nullRegister; bit<30> reserved; }

struct headers_t {
    ethernet_t     eth;
    vlan_t         vlan;
    ipv4_t         enc_ipv4;
    pim_t          enc_pim;
    pim_register_t enc_reg;
    ipv4_t         ipv4;
    ipv4_word_t    router_alert;
    ipv4_options_t ip_opts;
    pim_t          pim;
    pim_register_t reg;
    ipv4_t         inner_ipv4;
}

enum bit<4> PimType_t {
    HELLO = 0, REGISTER = 1, REGISTER_STOP = 2, JOIN_PRUNE = 3,
    BOOTSTRAP = 4, ASSERT = 5, GRAFT = 6, CANDIDATE_RP = 8
}

enum bit<2> GroupMode_t { NONE = 0, ASM = 1, SSM = 2 }

enum bit<8> Reason_t {
    FORWARDED = 0, NOT_L3 = 1, BAD_HEADER = 2, OPTIONS = 3, PUNTED = 4,
    TTL_EXPIRED = 5, BOUNDARY = 6, RPF_FAIL = 7, NO_ROUTE = 8,
    REGISTERED = 9, DECAPSULATED = 10, BAD_REGISTER = 11, NOT_MULTICAST = 12
}

struct route_t {
    IfIndex_t         rpf_if;
    PortId_t          first_oif;
    MirrorSessionId_t other_oifs;
}

// What an active source's entry keeps.
struct source_state_t {
    IfIndex_t first_if;
}

struct metadata_t {
    IfIndex_t        ifindex;
    bool             source_moved;
    bit<48>          router_mac;
    Ipv4Addr_t       router_addr;
    bit<1>           is_dr;
    GroupMode_t      mode;
    Ipv4Addr_t       rp;
    route_t          route;
    bool             routed;
    NextHop_t        next_hop;
    PNA_MeterColor_t punt_colour;
    Reason_t         reason;
}

parser PimParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ip_sum;

    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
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
        verify(hdr.ipv4.version == 4, error.Ipv4Version);
        verify(hdr.ipv4.ihl >= 5, error.HeaderTooShort);
        ip_sum.clear();
        ip_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                     hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                     hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                     hdr.ipv4.hdrChecksum, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        transition select(hdr.ipv4.ihl) {
            5: check_ipv4;
            6: parse_one_option;
            7 .. 15: parse_options;
            default: accept;
        }
    }
    state parse_one_option {
        transition select(pkt.lookahead<bit<32>>()) {
            ROUTER_ALERT: parse_router_alert;
            default: parse_options;
        }
    }
    state parse_router_alert {
        pkt.extract(hdr.router_alert);
        ip_sum.add({ hdr.router_alert.word });
        transition check_ipv4;
    }
    // Longer option lists are left to the controller, unchecked.
    state parse_options {
        pkt.extract(hdr.ip_opts, (bit<32>)(hdr.ipv4.ihl - 5) * 32);
        transition accept;
    }
    state check_ipv4 {
        verify(ip_sum.get() == 0, error.Ipv4Checksum);
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_PIM): parse_pim;
            default: accept;
        }
    }
    state parse_pim {
        pkt.extract(hdr.pim);
        verify(hdr.pim.version == 2, error.PimVersion);
        transition select(hdr.pim.type) {
            PimType_t.REGISTER: parse_register;
            default: accept;
        }
    }
    // A null Register carries no packet; an inner IPv4 header with
    // options is not unwrapped here.
    state parse_register {
        pkt.extract(hdr.reg);
        transition select(hdr.reg.nullRegister, pkt.lookahead<bit<8>>()) {
            (0, 0x45): parse_inner;
            default: accept;
        }
    }
    state parse_inner {
        pkt.extract(hdr.inner_ipv4);
        transition accept;
    }
}

control PimControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, Reason_t>(16, PNA_CounterType_t.PACKETS_AND_BYTES) reasons;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) sg_traffic;
    DirectMeter(PNA_MeterType_t.PACKETS) punt_policer;
    Register<bit<32>, IfIndex_t>(256) last_assert;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) path_hash;

    action l3_interface(IfIndex_t ifindex, bit<48> router_mac, Ipv4Addr_t addr, bit<1> is_dr) {
        meta.ifindex = ifindex;
        meta.router_mac = router_mac;
        meta.router_addr = addr;
        meta.is_dr = is_dr;
    }
    action not_l3() { meta.reason = Reason_t.NOT_L3; }
    table interfaces {
        key = {
            istd.input_port : exact @name("port");
            hdr.vlan.vid    : optional @name("vid");
        }
        actions = { l3_interface; not_l3; }
        const default_action = not_l3();
        size = 512;
    }

    // Control traffic for the routing daemon.
    action punt() {
        meta.punt_colour = punt_policer.execute();
        meta.reason = Reason_t.PUNTED;
    }
    action fast_path() {}
    table control_punts {
        key = {
            hdr.ipv4.protocol : exact @name("proto");
            hdr.ipv4.dstAddr  : ternary @name("dst");
            hdr.pim.type      : ternary @name("pim_type");
        }
        actions = { punt; fast_path; }
        const default_action = fast_path();
        const entries = {
            (PROTO_IGMP, _, _) : punt();
            (PROTO_PIM, _, PimType_t.REGISTER) : fast_path();
            (PROTO_PIM, ALL_PIM_ROUTERS, _) : punt();
            (PROTO_PIM, _, PimType_t.REGISTER_STOP) : punt();
            (PROTO_PIM, _, PimType_t.CANDIDATE_RP) : punt();
        }
        pna_direct_meter = punt_policer;
        size = 16;
    }

    action rp_here() {}
    table local_rps {
        key = { hdr.ipv4.dstAddr : exact @name("rp"); }
        actions = { rp_here; NoAction; }
        const default_action = NoAction();
        size = 16;
    }

    action any_source(Ipv4Addr_t rp) { meta.mode = GroupMode_t.ASM; meta.rp = rp; }
    action source_specific() { meta.mode = GroupMode_t.SSM; }
    action no_mode() { meta.mode = GroupMode_t.NONE; }
    table group_ranges {
        key = { hdr.ipv4.dstAddr : lpm @name("group"); }
        actions = { any_source; source_specific; no_mode; }
        default_action = no_mode();
        const entries = {
            0xe8000000 &&& 0xff000000 : source_specific();
            0xe0000000 &&& 0xffffff00 : no_mode();
        }
        size = 256;
    }

    action boundary() { meta.reason = Reason_t.BOUNDARY; }
    table scope_boundaries {
        key = {
            meta.ifindex     : exact @name("ifindex");
            hdr.ipv4.dstAddr : range @name("group");
        }
        actions = { boundary; NoAction; }
        const default_action = NoAction();
        size = 256;
    }

    action sg_route(IfIndex_t rpf_if, PortId_t first_oif, MirrorSessionId_t other_oifs) {
        sg_traffic.count();
        meta.route = { rpf_if, first_oif, other_oifs };
        meta.routed = true;
    }
    action sg_miss() { sg_traffic.count(); meta.routed = false; }
    table sg_routes {
        key = {
            hdr.ipv4.srcAddr : exact @name("source");
            hdr.ipv4.dstAddr : exact @name("group");
        }
        actions = { sg_route; sg_miss; }
        const default_action = sg_miss();
        pna_direct_counter = sg_traffic;
        size = 8192;
    }

    action star_g_route(IfIndex_t rpf_if, PortId_t first_oif, MirrorSessionId_t other_oifs) {
        meta.route = { rpf_if = rpf_if, first_oif = first_oif, other_oifs = other_oifs };
        meta.routed = true;
    }
    action star_g_miss() { meta.routed = false; }
    table star_g_routes {
        key = { hdr.ipv4.dstAddr : exact @name("group"); }
        actions = { star_g_route; star_g_miss; }
        const default_action = star_g_miss();
        size = 4096;
    }

    // Whether this router's interface faces the source directly.
    action connected() {}
    table connected_sources {
        key = {
            meta.ifindex     : exact @name("ifindex");
            hdr.ipv4.srcAddr : lpm @name("source");
        }
        actions = { connected; NoAction; }
        const default_action = NoAction();
        size = 512;
    }

    // Sources seen sending; the entry's expiry is the keepalive timer.
    action active(IfIndex_t first_if) {
        restart_expire_timer();
        meta.source_moved = first_if != meta.ifindex;
    }
    action new_source() {
        source_state_t state = { first_if = meta.ifindex };
        add_entry("active", state, (ExpireTimeProfileId_t)1);
    }
    @noWarn("ignore-prop")
    table active_sources {
        key = {
            hdr.ipv4.srcAddr : exact @name("source");
            hdr.ipv4.dstAddr : exact @name("group");
        }
        actions = { @tableonly active; @defaultonly new_source; }
        const default_action = new_source();
        add_on_miss = true;
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = 8192;
    }

    // The unicast path towards a rendezvous point, over equal-cost hops.
    action rp_path(NextHop_t first, NextHop_t count) {
        meta.next_hop = path_hash.get_hash(first,
            { hdr.ipv4.srcAddr, hdr.ipv4.dstAddr }, count);
    }
    action rp_unreachable() { meta.reason = Reason_t.NO_ROUTE; }
    table rp_routes {
        key = { meta.rp : lpm @name("rp"); }
        actions = { rp_path; rp_unreachable; }
        const default_action = rp_unreachable();
        size = 1024;
    }
    action towards_rp(bit<48> neighbour_mac, PortId_t port) {
        hdr.eth.srcAddr = meta.router_mac;
        hdr.eth.dstAddr = neighbour_mac;
        send_to_port(port);
    }
    table rp_next_hops {
        key = { meta.next_hop : exact @name("index"); }
        actions = { towards_rp; rp_unreachable; }
        const default_action = rp_unreachable();
        size = 1024;
    }

    action encapsulate() {
        hdr.enc_ipv4.setValid();
        hdr.enc_ipv4 = { 4, 5, 0, hdr.ipv4.totalLen + 28, 0, 0, 0, 64, PROTO_PIM, 0,
                         meta.router_addr, meta.rp };
        hdr.enc_pim = { 2, PimType_t.REGISTER, 0, 0 };
        hdr.enc_reg = { 0, 0, 0 };
    }

    apply {
        meta.reason = Reason_t.FORWARDED;
        interfaces.apply();
        if (!hdr.ipv4.isValid()) {
            meta.reason = Reason_t.NOT_L3;
        } else if (meta.reason == Reason_t.FORWARDED) {
            if (istd.parser_error != error.NoError) {
                meta.reason = Reason_t.BAD_HEADER;
            } else if (hdr.ip_opts.isValid()) {
                meta.reason = Reason_t.OPTIONS;
            } else {
                control_punts.apply();
            }
        }
        if (meta.reason != Reason_t.FORWARDED) {
            if (meta.reason == Reason_t.OPTIONS ||
                (meta.reason == Reason_t.PUNTED && meta.punt_colour != PNA_MeterColor_t.RED)) {
                mirror_packet((MirrorSlotId_t)0, PNA_MIRROR_SESSION_TO_CPU);
            }
            reasons.count(meta.reason);
            drop_packet();
            return;
        }

        bool decapsulated = false;
        if (hdr.reg.isValid()) {
            // A Register for a rendezvous point on this router: its inner
            // packet goes down the shared tree; the daemon sees a copy to
            // decide on a Register-Stop.
            if (local_rps.apply().hit && hdr.inner_ipv4.isValid()) {
                mirror_packet((MirrorSlotId_t)1, PNA_MIRROR_SESSION_TO_CPU);
                hdr.ipv4 = hdr.inner_ipv4;
                hdr.inner_ipv4.setInvalid();
                hdr.pim.setInvalid();
                hdr.reg.setInvalid();
                hdr.router_alert.setInvalid();
                decapsulated = true;
            } else {
                reasons.count(Reason_t.BAD_REGISTER);
                drop_packet();
                return;
            }
        }

        if (hdr.ipv4.dstAddr[31:28] != 0xe) {
            reasons.count(Reason_t.NOT_MULTICAST);
            drop_packet();
            return;
        }
        if (hdr.ipv4.ttl <= 1) {
            reasons.count(Reason_t.TTL_EXPIRED);
            drop_packet();
            return;
        }
        group_ranges.apply();
        scope_boundaries.apply();
        if (meta.mode == GroupMode_t.NONE) {
            meta.reason = Reason_t.NO_ROUTE;
        }
        if (meta.reason != Reason_t.FORWARDED) {
            reasons.count(meta.reason);
            drop_packet();
            return;
        }

        if (active_sources.apply().hit && meta.source_moved) {
            // The source now sends on another interface.
            mirror_packet((MirrorSlotId_t)1, PNA_MIRROR_SESSION_TO_CPU);
        }
        sg_routes.apply();
        bool register_it = false;
        if (!meta.routed && meta.mode == GroupMode_t.ASM) {
            star_g_routes.apply();
            // A designated router on the source's own network registers
            // the source until (S,G) state exists.
            if (!decapsulated && meta.is_dr == 1 && connected_sources.apply().hit) {
                register_it = true;
            }
        }

        if (register_it) {
            rp_routes.apply();
            if (meta.reason == Reason_t.FORWARDED) {
                rp_next_hops.apply();
            }
            if (meta.reason != Reason_t.FORWARDED) {
                reasons.count(meta.reason);
                drop_packet();
                return;
            }
            encapsulate();
            if (meta.routed) {
                // Receivers on the shared tree behind this router too.
                mirror_packet((MirrorSlotId_t)2, meta.route.other_oifs);
            }
            reasons.count(Reason_t.REGISTERED);
            return;
        }
        if (!meta.routed) {
            reasons.count(Reason_t.NO_ROUTE);
            drop_packet();
            return;
        }
        if (!decapsulated && meta.route.rpf_if != meta.ifindex) {
            // On an outgoing interface, this is the trigger for an assert.
            bit<32> now = (bit<32>)(bit<64>)istd.timestamp;
            bit<32> last = last_assert.read(meta.ifindex);
            if (now - last >= ASSERT_INTERVAL_US) {
                last_assert.write(meta.ifindex, now);
                mirror_packet((MirrorSlotId_t)3, PNA_MIRROR_SESSION_TO_CPU);
            }
            reasons.count(Reason_t.RPF_FAIL);
            drop_packet();
            return;
        }

        // The TTL is the high octet of its checksum word: one less adds
        // 0x0100 to the one's-complement checksum.
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        bit<17> sum = (bit<17>)hdr.ipv4.hdrChecksum + 0x0100;
        hdr.ipv4.hdrChecksum = sum[15:0] + (bit<16>)sum[16:16];
        hdr.eth.srcAddr = meta.router_mac;
        hdr.eth.dstAddr = 24w0x01005e ++ 1w0 ++ hdr.ipv4.dstAddr[22:0];
        send_to_port(meta.route.first_oif);
        mirror_packet((MirrorSlotId_t)2, meta.route.other_oifs);
        reasons.count(decapsulated ? Reason_t.DECAPSULATED : Reason_t.FORWARDED);
    }
}

control PimDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() enc_sum;
    InternetChecksum() pim_sum;

    apply {
        // Only a Register that this router builds needs its sums here.
        enc_sum.clear();
        enc_sum.add({ hdr.enc_ipv4.version, hdr.enc_ipv4.ihl, hdr.enc_ipv4.diffserv,
                      hdr.enc_ipv4.totalLen, hdr.enc_ipv4.identification,
                      hdr.enc_ipv4.flags, hdr.enc_ipv4.fragOffset, hdr.enc_ipv4.ttl,
                      hdr.enc_ipv4.protocol, hdr.enc_ipv4.srcAddr, hdr.enc_ipv4.dstAddr });
        hdr.enc_ipv4.hdrChecksum = enc_sum.get();
        // A Register's checksum covers its first eight octets only.
        pim_sum.clear();
        pim_sum.add({ hdr.enc_pim.version, hdr.enc_pim.type, hdr.enc_pim.reserved,
                      hdr.enc_reg.border, hdr.enc_reg.nullRegister, hdr.enc_reg.reserved });
        hdr.enc_pim.checksum = pim_sum.get();
        pkt.emit(hdr.eth);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.enc_ipv4);
        pkt.emit(hdr.enc_pim);
        pkt.emit(hdr.enc_reg);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.router_alert);
        pkt.emit(hdr.ip_opts);
        pkt.emit(hdr.pim);
        pkt.emit(hdr.reg);
        pkt.emit(hdr.inner_ipv4);
    }
}

PNA_NIC(PimParser(), PimControl(), PimDeparser()) main;
