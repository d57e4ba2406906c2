// The embedded switch of an SR-IOV NIC, between its virtual functions, the
// physical function and the uplink. The vport of a frame (uplink, PF or one
// of the VFs) comes from a table on the input port. A VF may only send from
// the MAC addresses its tenant was given and never to the bridge's own
// group addresses; its frames get the VF's port VLAN, are policed by the
// VF's own byte meter and counted per VF and direction. The forwarding
// table (VLAN and destination MAC) sends a frame to another VF on the same
// host without touching the wire, to the uplink or to the PF; an unknown
// destination goes to the uplink from a VF and to the PF from the uplink.
// Frames towards a VF lose the port VLAN tag again. The priority a frame
// leaves with comes from its DSCP, capped by the VF's trust level.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_QINQ = 0x88a8;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_LLDP = 0x88cc;
const bit<16> ETHERTYPE_PAUSE = 0x8808;

const PortId_t UPLINK_PORT = (PortId_t) 32w0;
const PortId_t PF_PORT = (PortId_t) 32w0x100;

const bit<6> DSCP_EF = 46;

enum bit<2> VportKind_t {
    UNKNOWN = 0,
    UPLINK  = 1,
    PF      = 2,
    VF      = 3
}

error { BadIpVersion }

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

header ipv6_t {
    bit<4>   version;
    bit<6>   dscp;
    bit<2>   ecn;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header_union ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t[2]  vlan;
    ip_t       ip;
}

struct vport_t {
    VportKind_t kind;
    bit<6>      vf;
    bit<12>     portVlan;
    bit<2>      trust;
}

struct metadata_t {
    vport_t          src;
    vport_t          dst;
    bit<16>          innerType;
    bit<12>          vid;
    bit<6>           dscp;
    bool             spoofed;
    PNA_MeterColor_t color;
}

parser IpParser(packet_in pkt, out ip_t ip, in bit<16> etherType) {
    state start {
        transition select(etherType) {
            ETHERTYPE_IPV4: v4;
            ETHERTYPE_IPV6: v6;
            default: accept;
        }
    }
    state v4 {
        pkt.extract(ip.v4);
        verify(ip.v4.version == 4, error.BadIpVersion);
        transition accept;
    }
    state v6 {
        pkt.extract(ip.v6);
        verify(ip.v6.version == 6, error.BadIpVersion);
        transition accept;
    }
}

parser VfParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    IpParser() ipParser;

    state start {
        pkt.extract(hdr.ethernet);
        meta.innerType = hdr.ethernet.etherType;
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: tag;
            ETHERTYPE_QINQ: tag;
            default: l3;
        }
    }
    // A third tag overflows the stack and ends parsing with an error.
    state tag {
        pkt.extract(hdr.vlan.next);
        meta.innerType = hdr.vlan.last.etherType;
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_VLAN: tag;
            default: l3;
        }
    }
    state l3 {
        ipParser.apply(pkt, hdr.ip, meta.innerType);
        transition accept;
    }
}

// The class selector of the DSCP is the 802.1p priority, except that
// expedited forwarding gets the voice priority.
bit<3> prio_of(in bit<6> dscp) {
    if (dscp == DSCP_EF) {
        return 5;
    }
    return dscp[5:3];
}

// Trust 0 sends best effort only, trust 1 up to priority 4, higher levels
// anything.
bit<3> cap_prio(in bit<3> prio, in bit<2> trust) {
    bit<3> limit = trust == 0 ? 3w0 : (trust == 1 ? 3w4 : 3w7);
    return prio > limit ? limit : prio;
}

control VfSwitch(inout headers_t hdr, inout metadata_t meta,
                 in pna_main_input_metadata_t istd,
                 inout pna_main_output_metadata_t ostd) {
    Meter<bit<6>>(64, PNA_MeterType_t.BYTES) vf_policer;
    // Cell (vf, 0) counts what the VF sent, (vf, 1) what it received.
    Counter<bit<32>, bit<7>>(128, PNA_CounterType_t.PACKETS_AND_BYTES) vf_stats;
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) fdb_hits;

    // --- Which vport the frame came from --------------------------------
    action from_uplink() {
        meta.src.kind = VportKind_t.UPLINK;
        meta.src.trust = 3;
    }
    action from_pf() {
        meta.src.kind = VportKind_t.PF;
        meta.src.trust = 3;
    }
    action from_vf(bit<6> vf, bit<12> portVlan, bit<2> trust) {
        meta.src.kind = VportKind_t.VF;
        meta.src.vf = vf;
        meta.src.portVlan = portVlan;
        meta.src.trust = trust;
    }
    action unknown_port() {
        meta.src.kind = VportKind_t.UNKNOWN;
    }
    table vports {
        key = { istd.input_port : exact @name("port"); }
        actions = { from_uplink; from_pf; from_vf; unknown_port; }
        const default_action = unknown_port();
        size = 80;
    }

    // --- What a VF may send ---------------------------------------------
    action allow_source() {
        meta.spoofed = false;
    }
    action spoofed_source() {
        meta.spoofed = true;
    }
    table vf_sources {
        key = {
            meta.src.vf           : exact @name("vf");
            hdr.ethernet.srcAddr  : exact @name("smac");
        }
        actions = { allow_source; spoofed_source; }
        const default_action = spoofed_source();
        size = 512;
    }

    // The bridge's group addresses, pause frames and LLDP belong to the
    // PF; 802.3 length frames to them are let through for the slow path.
    action block() {
        meta.spoofed = true;
    }
    action pass() {}
    table vf_guard {
        key = {
            hdr.ethernet.dstAddr : ternary @name("dmac");
            meta.innerType       : range @name("ethertype");
        }
        actions = { block; pass; }
        const default_action = pass();
        entries = {
            priority = 40: (48w0x0180c2000000 &&& 48w0xfffffffffff0, 16w0 .. 16w0x05ff) : pass();
            priority = 30: (48w0x0180c2000000 &&& 48w0xfffffffffff0, _) : block();
            priority = 20: (_, ETHERTYPE_LLDP .. ETHERTYPE_LLDP) : block();
            priority = 10: (_, ETHERTYPE_PAUSE .. ETHERTYPE_PAUSE) : block();
        }
        size = 8;
    }

    // --- Forwarding -----------------------------------------------------
    action to_vf(bit<6> vf, bit<12> portVlan, PortId_t port) {
        meta.dst.kind = VportKind_t.VF;
        meta.dst.vf = vf;
        meta.dst.portVlan = portVlan;
        send_to_port(port);
    }
    action to_uplink() {
        meta.dst.kind = VportKind_t.UPLINK;
        send_to_port(UPLINK_PORT);
    }
    action to_pf() {
        meta.dst.kind = VportKind_t.PF;
        send_to_port(PF_PORT);
    }
    action unknown_destination() {
        meta.dst.kind = VportKind_t.UNKNOWN;
    }
    table fdb {
        key = {
            meta.vid             : exact @name("vid");
            hdr.ethernet.dstAddr : exact @name("dmac");
        }
        actions = { to_vf; to_uplink; to_pf; unknown_destination; }
        default_action = unknown_destination();
        pna_direct_counter = fdb_hits;
        size = 4096;
    }

    // --- Tags -----------------------------------------------------------
    action push_port_vlan(bit<3> pcp) {
        hdr.vlan.push_front(1);
        hdr.vlan[0].setValid();
        hdr.vlan[0].pcp = pcp;
        hdr.vlan[0].dei = 0;
        hdr.vlan[0].vid = meta.src.portVlan;
        hdr.vlan[0].etherType = hdr.ethernet.etherType;
        hdr.ethernet.etherType = ETHERTYPE_VLAN;
    }
    action pop_port_vlan() {
        hdr.ethernet.etherType = hdr.vlan[0].etherType;
        hdr.vlan.pop_front(1);
    }

    apply {
        vports.apply();
        if (meta.src.kind == VportKind_t.UNKNOWN) {
            drop_packet();
            exit;
        }

        if (hdr.ip.v4.isValid()) {
            meta.dscp = hdr.ip.v4.dscp;
        } else if (hdr.ip.v6.isValid()) {
            meta.dscp = hdr.ip.v6.dscp;
        }
        bit<3> prio = cap_prio(prio_of(meta.dscp), meta.src.trust);

        if (meta.src.kind == VportKind_t.VF) {
            vf_sources.apply();
            vf_guard.apply();
            // A VF behind a port VLAN must not tag frames itself.
            if (meta.src.portVlan != 0 && hdr.vlan[0].isValid()) {
                meta.spoofed = true;
            }
            if (meta.spoofed) {
                drop_packet();
                exit;
            }
            meta.color = vf_policer.execute(meta.src.vf);
            if (meta.color == PNA_MeterColor_t.RED) {
                drop_packet();
                exit;
            }
            vf_stats.count(meta.src.vf ++ 1w0);
            if (meta.src.portVlan != 0) {
                push_port_vlan(meta.color == PNA_MeterColor_t.YELLOW ? 3w0 : prio);
            }
        } else if (istd.class_of_service != (ClassOfService_t) 8w0) {
            // The uplink's classifier has already chosen a class.
            prio = ((bit<8>) istd.class_of_service)[2:0];
        }

        meta.vid = hdr.vlan[0].isValid() ? hdr.vlan[0].vid : 12w0;
        switch (fdb.apply().action_run) {
            to_vf: {
                // Never back to the VF it came from.
                if (meta.src.kind == VportKind_t.VF && meta.src.vf == meta.dst.vf) {
                    drop_packet();
                    exit;
                }
                if (meta.dst.portVlan != 0 && hdr.vlan[0].isValid()) {
                    pop_port_vlan();
                }
                vf_stats.count(meta.dst.vf ++ 1w1);
            }
            unknown_destination: {
                if (meta.src.kind == VportKind_t.UPLINK) {
                    send_to_port(PF_PORT);
                } else {
                    send_to_port(UPLINK_PORT);
                }
            }
        }
        ostd.class_of_service = (ClassOfService_t) (5w0 ++ prio);
    }
}

control VfDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ip);
    }
}

PNA_NIC(VfParser(), VfSwitch(), VfDeparser()) main;
