// An 802.1X port authenticator on the PNA NIC, with MAC authentication
// bypass (MAB) as the fallback.
//
// Every network port has an authentication state in a register. EAPOL
// frames from a supplicant go to the host (where the authentication server
// relay runs), rate-limited per port by a meter; the relay's EAP Success or
// Failure, sent back through the NIC, moves the port's state. A port that
// has seen no EAPOL for MAB_WAIT microseconds after its first frame falls
// back to MAB: the source MAC is looked up in a table of known devices
// (exact MACs and vendor prefixes), and a known device is let in with the
// VLAN the table gives. Until a port is authorised only EAPOL passes; other
// frames go to a sink vport, and a copy of the first one is mirrored to the
// host for a MAB request.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN  = 0x8100;
const bit<16> ETHERTYPE_EAPOL = 0x888e;
const bit<48> PAE_GROUP_ADDR  = 0x0180c2000003;
const PortId_t HOST_PORT = (PortId_t) 32w0;
const PortId_t SINK_PORT = (PortId_t) 32w0x3f;
const bit<32> MAB_WAIT = 30000000;     // 30 s
const MirrorSlotId_t MAB_SLOT = (MirrorSlotId_t) 8w1;
const MirrorSessionId_t MAB_SESSION = (MirrorSessionId_t) 16w7;

error { BadEapolVersion, EapolTooLong }

enum bit<8> AuthState_t {
    UNAUTH         = 0,
    AUTHENTICATING = 1,
    AUTHORIZED     = 2,
    HELD           = 3,
    MAB_AUTHORIZED = 4
}

enum bit<8> EapolType_t { EAP_PACKET = 0, START = 1, LOGOFF = 2, KEY = 3 }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }
header eapol_t { bit<8> version; EapolType_t type; bit<16> length; }
header eap_t { bit<8> code; bit<8> identifier; bit<16> length; }
header eap_type_t { bit<8> type; }

struct headers_t {
    ethernet_t ethernet;
    vlan_t[2]  vlan;
    eapol_t    eapol;
    eap_t      eap;
    eap_type_t eap_type;
}

struct metadata_t {
    bit<8>      slot;
    AuthState_t state;
    bool        mab_due;
    bit<12>     vid;
    bit<8>      reason;
}

// Parses an EAPOL frame and, for an EAP packet, its EAP header; the highest
// EAPOL version accepted is a constructor argument.
parser EapolParser(packet_in pkt, out eapol_t eapol, out eap_t eap,
                   out eap_type_t eap_type)(bit<8> max_version) {
    state start {
        pkt.extract(eapol);
        verify(eapol.version >= 1 && eapol.version <= max_version, error.BadEapolVersion);
        verify(eapol.length <= 1500, error.EapolTooLong);
        transition select(eapol.type) {
            EapolType_t.EAP_PACKET: parse_eap;
            default: accept;
        }
    }
    state parse_eap {
        pkt.extract(eap);
        transition select(eap.code, eap.length) {
            (8w1, 16w5 .. 16w1500): parse_eap_type;   // Request
            (8w2, 16w5 .. 16w1500): parse_eap_type;   // Response
            default: accept;
        }
    }
    state parse_eap_type {
        pkt.extract(eap_type);
        transition accept;
    }
}

parser AuthParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    EapolParser(8w3) eapol_parser;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_EAPOL: parse_eapol;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_EAPOL: parse_eapol;
            default: accept;
        }
    }
    state parse_eapol {
        eapol_parser.apply(pkt, hdr.eapol, hdr.eap, hdr.eap_type);
        transition accept;
    }
}

// The register slot of a port: ports above 255 share slot 255.
bit<8> port_slot(in PortId_t port) {
    bit<32> p = (bit<32>) port;
    if (p > 255) {
        return 255;
    }
    return p[7:0];
}

control AuthControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<8>, bit<8>>(256) port_state;
    Register<bit<32>, bit<8>>(256) first_seen;
    Register<bit<32>, bit<8>>(256) eapol_seen;
    Meter<bit<8>>(256, PNA_MeterType_t.PACKETS) eapol_meter;
    Counter<bit<32>, bit<8>>(16, PNA_CounterType_t.PACKETS_AND_BYTES) discards;

    action discard(bit<8> reason) {
        meta.reason = reason;
        discards.count(reason);
        send_to_port(SINK_PORT);
    }
    action to_host() { send_to_port(HOST_PORT); }
    action set_state(AuthState_t s) {
        port_state.write(meta.slot, (bit<8>) s);
        meta.state = s;
    }

    // EAP Success / Failure from the relay, to the port named in the
    // frame's outer VLAN (the relay tags it with the port's slot).
    table relay_result {
        key = {
            hdr.eap.code:  exact;
            hdr.eapol.type: exact;
        }
        actions = { set_state; NoAction; }
        const entries = {
            (8w3, EapolType_t.EAP_PACKET) : set_state(AuthState_t.AUTHORIZED);
            (8w4, EapolType_t.EAP_PACKET) : set_state(AuthState_t.HELD);
        }
        const default_action = NoAction();
    }

    // Known devices for MAB: exact MACs and vendor prefixes.
    action mab_accept(bit<12> vid) {
        meta.vid = vid;
        port_state.write(meta.slot, (bit<8>) AuthState_t.MAB_AUTHORIZED);
        meta.state = AuthState_t.MAB_AUTHORIZED;
    }
    table mab_devices {
        key = { hdr.ethernet.src: ternary; }
        actions = { mab_accept; discard; }
        default_action = discard(8w3);
        size = 2048;
    }

    // What an authorised port may send, by state, VLAN and EtherType.
    action forward(PortId_t port) { send_to_port(port); }
    table port_policy {
        key = {
            meta.state:              exact;
            meta.vid:                range;
            hdr.ethernet.etherType:  ternary;
        }
        actions = { forward; to_host; discard; }
        default_action = discard(8w4);
        const entries = {
            (AuthState_t.AUTHORIZED, 12w1 .. 12w4094, _) : forward((PortId_t) 32w1);
            (AuthState_t.MAB_AUTHORIZED, 12w100 .. 12w199, 16w0x0800 &&& 16w0xffff) : forward((PortId_t) 32w2);
            (AuthState_t.MAB_AUTHORIZED, 12w100 .. 12w199, 16w0x0806) : forward((PortId_t) 32w2);
            (AuthState_t.MAB_AUTHORIZED, _, _) : discard(8w5);
        }
    }

    apply {
        meta.slot = port_slot(istd.input_port);
        meta.reason = 0;
        meta.vid = 0;
        if (hdr.vlan[0].isValid()) {
            meta.vid = hdr.vlan[0].vid;
        }
        meta.state = (AuthState_t) port_state.read(meta.slot);
        bit<32> now = ((bit<64>) istd.timestamp)[31:0];
        bit<32> first = first_seen.read(meta.slot);
        if (first == 0) {
            first_seen.write(meta.slot, now);
            first = now;
        }

        if (istd.input_port == HOST_PORT) {
            // A frame from the relay: learn its verdict, then deliver it to
            // the port in its outer tag.
            if (hdr.eapol.isValid() && hdr.vlan[0].isValid()) {
                meta.slot = hdr.vlan[0].vid[7:0];
                relay_result.apply();
                hdr.vlan.pop_front(1);
                send_to_port((PortId_t) (bit<32>) meta.slot);
            } else {
                discard(8w1);
            }
            exit;
        }

        if (hdr.eapol.isValid()) {
            eapol_seen.write(meta.slot, now);
            PNA_MeterColor_t color = eapol_meter.execute(meta.slot);
            if (color == PNA_MeterColor_t.RED || hdr.ethernet.dst != PAE_GROUP_ADDR) {
                discard(8w2);
            } else {
                if (hdr.eapol.type == EapolType_t.LOGOFF) {
                    set_state(AuthState_t.UNAUTH);
                } else if (meta.state == AuthState_t.UNAUTH) {
                    set_state(AuthState_t.AUTHENTICATING);
                }
                to_host();
            }
            exit;
        }

        meta.mab_due = eapol_seen.read(meta.slot) == 0 && now - first > MAB_WAIT;
        if (meta.state == AuthState_t.UNAUTH && meta.mab_due) {
            switch (mab_devices.apply().action_run) {
                discard: {
                    mirror_packet(MAB_SLOT, MAB_SESSION);
                    exit;
                }
                default: { }
            }
        }
        port_policy.apply();
    }
}

control AuthDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.eapol);
        pkt.emit(hdr.eap);
        pkt.emit(hdr.eap_type);
    }
}

PNA_NIC(AuthParser(), AuthControl(), AuthDeparser()) main;
