// The data-channel end of a wireless LAN controller, offloaded to its NIC.
// Access points send their clients' frames to the controller in CAPWAP
// over UDP (port 5247), as 802.3 frames behind an 8-byte CAPWAP header
// and, when the M flag is set, the radio's MAC address. Known APs are
// looked up by their address and source port (a direct counter and a
// direct meter per AP); whole 802.3 frames of a known AP are taken out of
// the tunnel, tagged with the AP's tenant VLAN and sent on an uplink that
// a hash of the client's addresses picks. Client addresses are learnt into
// a table on their first frame; a client seen behind another AP than the
// one it was learnt on (it roamed) is sent to the controller's software,
// which moves its entry. Control traffic (port 5246), DTLS-protected data,
// fragments and native 802.11 frames also go to the software.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_UDP = 17;
const bit<16> CAPWAP_DATA = 5247;
const PortId_t WLC_VPORT = (PortId_t) 32w0x400;
const ExpireTimeProfileId_t CLIENT_AGEING = (ExpireTimeProfileId_t) 2;

enum bit<8> Punt {
    NONE = 0,
    CONTROL = 1,
    UNKNOWN_AP = 2,
    NOT_OFFLOADED = 3,
    ROAMED = 4,
    OVER_RATE = 5
}

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }

header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  diffserv;  bit<16> totalLen;
    bit<16> identification;     bit<3>  flags;     bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}

header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }

header capwap_t {
    bit<4>  version;
    bit<4>  preambleType;       // 0: CAPWAP header, 1: DTLS
    bit<5>  hlen;               // in 4-byte words
    bit<5>  rid;
    bit<5>  wbid;
    bit<1>  t;                  // native (802.11) frame
    bit<1>  f;                  // fragment
    bit<1>  l;
    bit<1>  w;
    bit<1>  m;                  // radio MAC follows
    bit<1>  k;
    bit<3>  flags;
    bit<16> fragmentId;
    bit<13> fragmentOffset;
    bit<3>  reserved;
}

// With M set: length (6), the radio's address, padding to 4 bytes.
header radio_mac_t { bit<8> length; bit<48> mac; bit<8> pad; }

struct headers_t {
    ethernet_t  ethernet;
    ipv4_t      ipv4;
    udp_t       udp;
    capwap_t    capwap;
    radio_mac_t radio;
    ethernet_t  inner;
    vlan_t      tenant;
}

struct metadata_t {
    Punt     punt;
    bit<16>  ap;
    bit<12>  vlan;
    bit<16>  uplink_base;
    bit<16>  uplinks;
    PNA_MeterColor_t colour;
}

struct client_params_t {
    bit<16> ap;
}

parser WlcParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            CAPWAP_DATA: parse_capwap;
            default: accept;
        }
    }
    state parse_capwap {
        pkt.extract(hdr.capwap);
        // Whole 802.3 frames only: HLEN 2 without a radio address, 4 with.
        transition select(hdr.capwap.version, hdr.capwap.preambleType, hdr.capwap.hlen,
                          hdr.capwap.t, hdr.capwap.f, hdr.capwap.m) {
            (0, 0, 2, 0, 0, 0): parse_inner;
            (0, 0, 4, 0, 0, 1): parse_radio;
            default: accept;
        }
    }
    state parse_radio {
        pkt.extract(hdr.radio);
        transition parse_inner;
    }
    state parse_inner {
        pkt.extract(hdr.inner);
        transition accept;
    }
}

control WlcControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) ap_traffic;
    DirectMeter(PNA_MeterType_t.BYTES) ap_rate;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) uplink_hash;

    action ap_session(bit<16> ap, bit<12> vlan, bit<16> uplink_base, bit<16> uplinks) {
        ap_traffic.count();
        meta.colour = ap_rate.execute();
        meta.punt = Punt.NONE;
        meta.ap = ap;
        meta.vlan = vlan;
        meta.uplink_base = uplink_base;
        meta.uplinks = uplinks;
    }
    action unknown_ap(Punt why) { meta.punt = why; }
    table access_points {
        key = {
            hdr.ipv4.srcAddr : exact @name("ap_address");
            hdr.udp.srcPort  : exact @name("ap_port");
        }
        actions = { ap_session; @defaultonly unknown_ap; }
        const default_action = unknown_ap(Punt.UNKNOWN_AP);
        pna_direct_counter = ap_traffic;
        pna_direct_meter = ap_rate;
        size = 8192;
    }

    action client_known(bit<16> ap) {
        if (ap != meta.ap) {
            meta.punt = Punt.ROAMED;
        }
        restart_expire_timer();
    }
    action learn_client() {
        client_params_t params = { ap = meta.ap };
        add_entry("client_known", params, CLIENT_AGEING);
    }
    // The target knows no add_on_miss property yet.
    @noWarn("ignore-prop")
    table clients {
        key = { hdr.inner.srcAddr : exact @name("client"); }
        actions = { @tableonly client_known; @defaultonly learn_client; }
        const default_action = learn_client;
        add_on_miss = true;
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = 65536;
    }

    action decapsulate() {
        hdr.ethernet.setInvalid();
        hdr.ipv4.setInvalid();
        hdr.udp.setInvalid();
        hdr.capwap.setInvalid();
        hdr.radio.setInvalid();
        hdr.tenant.setValid();
        hdr.tenant.pcp = 0;
        hdr.tenant.dei = 0;
        hdr.tenant.vid = meta.vlan;
        hdr.tenant.etherType = hdr.inner.etherType;
        hdr.inner.etherType = ETHERTYPE_VLAN;
    }

    apply {
        // Everything but offloaded data is the software's.
        meta.punt = Punt.CONTROL;
        if (hdr.capwap.isValid()) {
            access_points.apply();
        }
        if (meta.punt == Punt.NONE) {
            if (!hdr.inner.isValid()) {
                meta.punt = Punt.NOT_OFFLOADED;
            } else if (meta.colour == PNA_MeterColor_t.RED) {
                meta.punt = Punt.OVER_RATE;
            } else {
                clients.apply();
            }
        }
        if (meta.punt == Punt.OVER_RATE) {
            drop_packet();
        } else if (meta.punt != Punt.NONE) {
            // The software learns why from the outer source address's
            // last byte, which the NIC overwrites with the reason.
            hdr.ethernet.srcAddr[7:0] = (bit<8>) meta.punt;
            send_to_port(WLC_VPORT);
        } else {
            bit<16> uplink = uplink_hash.get_hash(meta.uplink_base,
                { hdr.inner.srcAddr, hdr.inner.dstAddr }, meta.uplinks);
            decapsulate();
            send_to_port((PortId_t) (bit<32>) uplink);
        }
    }
}

control WlcDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.capwap);
        pkt.emit(hdr.radio);
        pkt.emit(hdr.inner);
        pkt.emit(hdr.tenant);
    }
}

PNA_NIC(WlcParser(), WlcControl(), WlcDeparser()) main;
