// The spanning tree edge of a bridge that a multi-port NIC offloads; the
// bridge's STP daemon and its software bridge sit behind host vports. The
// parser tells apart frames to the bridge group addresses (802.1D, PVST+
// and those of a value set the site adds) and reads their BPDUs behind LLC,
// or LLC and SNAP for PVST+: the common header, the configuration body and
// the version-1 length of the rapid ones.
//
// Each port has a role. An edge port with BPDU guard shuts on the first
// BPDU (a register bit the operator clears), or with BPDU filter discards
// them; a port with root guard refuses a BPDU that claims a better root
// than its allowance, and blocks its data frames until no such BPDU has
// come for a recovery time. A sanity table of version, type and length
// ranges weeds out malformed BPDUs, and topology changes are metered per
// port. Data frames of known MACs are switched by the NIC (to a port, or
// hashed over a port channel); the others go to the software bridge with
// their VLAN made explicit in a tag. The NIC cannot drop: discarded frames
// go to a sink vport.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  BPDU_CONFIG = 0x00;
const bit<8>  BPDU_RST = 0x02;
const bit<8>  BPDU_TCN = 0x80;

const PortId_t STP_DAEMON_VPORT = (PortId_t) 32w0x100;
const PortId_t HOST_BRIDGE_VPORT = (PortId_t) 32w0x101;
const PortId_t SINK_VPORT = (PortId_t) 32w0x1ff;
const bit<32> RECOVERY_US = 6000000;     // three hello times

typedef bit<6> PortIdx_t;

error { BadProtocolId }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }
header llc_t { bit<8> dsap; bit<8> ssap; bit<8> ctrl; }
header snap_t { bit<24> oui; bit<16> pid; }
header bpdu_t { bit<16> protocolId; bit<8> version; bit<8> bpduType; }
header bpdu_config_t {
    bit<1>  tcAck; bit<1> agreement; bit<1> forwarding; bit<1> learning;
    bit<2>  portRole; bit<1> proposal; bit<1> tc;
    bit<4>  rootPriority; bit<12> rootSysId; bit<48> rootMac;
    bit<32> rootPathCost;
    bit<4>  bridgePriority; bit<12> bridgeSysId; bit<48> bridgeMac;
    bit<16> portId;
    bit<16> messageAge; bit<16> maxAge; bit<16> helloTime; bit<16> forwardDelay;
}
header rstp_ext_t { bit<8> version1Length; }

struct headers_t {
    ethernet_t    ethernet;
    vlan_t        vlan;
    llc_t         llc;
    snap_t        snap;
    bpdu_t        bpdu;
    bpdu_config_t config;
    rstp_ext_t    rstp;
}

struct metadata_t {
    bool    groupAddr;      // to a bridge group address
    bool    pvst;
    bit<16> frameLen;      // the 802.3 length field
    bool    malformed;
}

parser StpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    value_set<bit<48>>(4) site_groups;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.dstAddr) {
            0x0180c2000000: bridge_group;
            0x01000ccccccd: pvst_group;
            site_groups: bridge_group;
            default: parse_type;
        }
    }
    state pvst_group { meta.pvst = true; transition bridge_group; }
    state bridge_group { meta.groupAddr = true; transition parse_type; }
    state parse_type {
        meta.frameLen = hdr.ethernet.etherType;
        transition select(meta.groupAddr, hdr.ethernet.etherType) {
            (_, ETHERTYPE_VLAN): parse_vlan;
            (true, 0x0000 .. 0x05dc): parse_llc;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.frameLen = hdr.vlan.etherType;
        transition select(meta.groupAddr, hdr.vlan.etherType) {
            (true, 0x0000 .. 0x05dc): parse_llc;
            default: accept;
        }
    }
    state parse_llc {
        pkt.extract(hdr.llc);
        transition select(hdr.llc.dsap, hdr.llc.ssap, hdr.llc.ctrl) {
            (0x42, 0x42, 0x03): parse_bpdu;
            (0xaa, 0xaa, 0x03): parse_snap;
            default: accept;
        }
    }
    state parse_snap {
        pkt.extract(hdr.snap);
        transition select(hdr.snap.oui, hdr.snap.pid) {
            (0x00000c, 0x010b): parse_bpdu;     // PVST+
            default: accept;
        }
    }
    state parse_bpdu {
        pkt.extract(hdr.bpdu);
        verify(hdr.bpdu.protocolId == 0, error.BadProtocolId);
        transition select(hdr.bpdu.bpduType) {
            BPDU_CONFIG: parse_config;
            BPDU_RST: parse_config;
            default: accept;                    // a TCN has no body
        }
    }
    state parse_config {
        pkt.extract(hdr.config);
        transition select(hdr.bpdu.version) { 2 .. 4: parse_rstp; default: accept; }
    }
    state parse_rstp { pkt.extract(hdr.rstp); transition accept; }
}

control StpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) sanity_hits;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) fdb_traffic;
    Meter<PortIdx_t>(64, PNA_MeterType_t.PACKETS) tc_rate;
    Register<bit<1>, PortIdx_t>(64) err_disabled;
    Register<bit<32>, PortIdx_t>(64) inconsistent_since;   // 0: consistent
    Register<bit<32>, PortIdx_t>(64) guard_events;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) channel_hash;

    PortIdx_t port = 0;
    bit<12> nativeVid = 1;
    bool bpduGuard = false;  bool bpduFilter = false;  bool rootGuard = false;
    bit<64> rootLimit = 0;
    bit<12> vid = 0;

    action edge_port(PortIdx_t index, bit<12> native, bit<1> filter) {
        port = index;
        nativeVid = native;
        bpduGuard = filter == 0;
        bpduFilter = filter == 1;
    }
    action root_guarded_port(PortIdx_t index, bit<12> native, bit<64> best_root) {
        port = index;
        nativeVid = native;
        rootGuard = true;
        rootLimit = best_root;
    }
    action trunk_port(PortIdx_t index) { port = index; }
    table port_roles {
        key = { istd.input_port : exact @name("port"); }
        actions = { edge_port; root_guarded_port; trunk_port; }
        // A port nobody configured is an edge with BPDU guard.
        default_action = edge_port(63, 1, 0);
        size = 64;
    }

    action sane() { sanity_hits.count(); }
    action malformed() { sanity_hits.count(); meta.malformed = true; }
    table bpdu_sanity {
        key = {
            hdr.bpdu.version   : range @name("version");
            hdr.bpdu.bpduType  : exact @name("type");
            meta.frameLen      : range @name("length");
            meta.pvst          : exact @name("pvst");
        }
        actions = { sane; malformed; }
        const default_action = malformed();
        pna_direct_counter = sanity_hits;
        // The length counts the LLC header (and SNAP) and the BPDU.
        const entries = {
            (0 .. 0, BPDU_CONFIG, 38 .. 1500, false) : sane();
            (0 .. 0, BPDU_TCN,     7 .. 1500, false) : sane();
            (2 .. 4, BPDU_RST,    39 .. 1500, false) : sane();
            (0 .. 0, BPDU_CONFIG, 43 .. 1500, true)  : sane();
            (0 .. 0, BPDU_TCN,    12 .. 1500, true)  : sane();
            (2 .. 4, BPDU_RST,    44 .. 1500, true)  : sane();
        }
        size = 16;
    }

    action forward(bit<32> out_port) {
        fdb_traffic.count();
        send_to_port((PortId_t) out_port);
    }
    action port_channel(bit<32> first_port, bit<16> members) {
        fdb_traffic.count();
        bit<16> member = channel_hash.get_hash(16w0,
            { hdr.ethernet.srcAddr, hdr.ethernet.dstAddr, vid }, members);
        send_to_port((PortId_t) (first_port + (bit<32>) member));
    }
    action to_software_bridge() {
        fdb_traffic.count();
        send_to_port(HOST_BRIDGE_VPORT);
    }
    table fdb {
        key = {
            vid                  : exact @name("vid");
            hdr.ethernet.dstAddr : ternary @name("mac");
        }
        actions = { forward; port_channel; to_software_bridge; }
        const default_action = to_software_bridge();
        pna_direct_counter = fdb_traffic;
        size = 16384;
    }

    action count_guard_event() { guard_events.write(port, guard_events.read(port) + 1); }
    action discard() { send_to_port(SINK_VPORT); }

    apply {
        port_roles.apply();
        if (err_disabled.read(port) == 1) {
            discard();
            return;
        }
        vid = hdr.vlan.isValid() ? hdr.vlan.vid : nativeVid;
        bit<32> now = (bit<32>) (TimestampUint_t) istd.timestamp;

        if (hdr.bpdu.isValid()) {
            bpdu_sanity.apply();
            if (meta.malformed || bpduFilter) {
                discard();
                return;
            }
            if (bpduGuard) {
                err_disabled.write(port, 1);
                count_guard_event();
                discard();
                return;
            }
            // Lower bridge ids are better: priority, system id, then MAC.
            bit<64> claimed = hdr.config.rootPriority ++ hdr.config.rootSysId ++ hdr.config.rootMac;
            if (rootGuard && hdr.config.isValid() && claimed < rootLimit) {
                inconsistent_since.write(port, now | 1);
                count_guard_event();
                discard();
                return;
            }
            bool topologyChange = hdr.bpdu.bpduType == BPDU_TCN
                                  || (hdr.config.isValid() && hdr.config.tc == 1);
            if (topologyChange && tc_rate.execute(port) == PNA_MeterColor_t.RED) {
                discard();
                return;
            }
            send_to_port(STP_DAEMON_VPORT);
            return;
        }
        if (meta.groupAddr) {
            // The other protocols of the bridge groups are not ours.
            send_to_port(HOST_BRIDGE_VPORT);
            return;
        }
        bit<32> since = inconsistent_since.read(port);
        if (since != 0) {
            if (now - since < RECOVERY_US) {
                discard();
                return;
            }
            inconsistent_since.write(port, 0);
        }
        switch (fdb.apply().action_run) {
            to_software_bridge: {
                if (!hdr.vlan.isValid()) {
                    hdr.vlan.setValid();
                    hdr.vlan.pcp = 0; hdr.vlan.dei = 0; hdr.vlan.vid = nativeVid;
                    hdr.vlan.etherType = hdr.ethernet.etherType;
                    hdr.ethernet.etherType = ETHERTYPE_VLAN;
                }
            }
            default: {}
        }
    }
}

control StpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.llc);
        pkt.emit(hdr.snap);
        pkt.emit(hdr.bpdu);
        pkt.emit(hdr.config);
        pkt.emit(hdr.rstp);
    }
}

PNA_NIC(StpParser(), StpControl(), StpDeparser()) main;
