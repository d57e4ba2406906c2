// A guard for IEC 61850-9-2 sampled-value streams on a substation process
// bus NIC. Sampled-value frames (EtherType 0x88ba, up to two VLAN tags, sent
// to the 01:0c:cd:04:xx:xx multicast range) are admitted only when their
// APPID falls in a range the stream table allows for the receive port and
// VLAN; each admitted stream gets a slot, whose packet meter throttles a
// babbling merging unit and whose register keeps the time of its last frame
// for the control plane's liveness check. Frames with the simulation bit set
// go to the test vport, and frames that fail the guard go to the quarantine
// vport. Everything else is bridged to the uplink.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_QINQ = 0x88a8;
const bit<16> ETHERTYPE_SV   = 0x88ba;
const PortId_t UPLINK_PORT     = (PortId_t)32w1;
const PortId_t TEST_VPORT      = (PortId_t)32w0x200;
const PortId_t QUARANTINE_VPORT = (PortId_t)32w0x201;

typedef bit<6> StreamSlot_t;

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

header sv_t {
    bit<16> appid;
    bit<16> length;
    bit<1>  simulation;
    bit<15> reserved1;
    bit<16> reserved2;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t[2]  vlan;
    sv_t       sv;
}

struct metadata_t {
    bit<12>      vid;
    bool         sv_multicast;
    StreamSlot_t slot;
    bool         admitted;
}

parser SvParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.dstAddr) {
            48w0x010ccd040000 &&& 48w0xffffffff0000: sv_group;
            default: after_mac;
        }
    }
    state sv_group {
        meta.sv_multicast = true;
        transition after_mac;
    }
    state after_mac {
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_QINQ: parse_vlan;
            ETHERTYPE_SV: parse_sv;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        meta.vid = hdr.vlan.last.vid;
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_SV: parse_sv;
            default: accept;
        }
    }
    state parse_sv {
        pkt.extract(hdr.sv);
        transition accept;
    }
}

control SvControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Meter<StreamSlot_t>(64, PNA_MeterType_t.PACKETS) stream_rate;
    Register<bit<32>, StreamSlot_t>(64) last_seen;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) stream_hits;

    action admit(StreamSlot_t slot) {
        meta.slot = slot;
        meta.admitted = true;
    }
    action reject_stream() {
        meta.admitted = false;
    }
    table streams {
        key = {
            istd.input_port : ternary @name("port");
            meta.vid        : exact @name("vid");
            hdr.sv.appid    : range @name("appid");
        }
        actions = { admit; @defaultonly reject_stream; }
        default_action = reject_stream();
        pna_direct_counter = stream_hits;
        const entries = {
            // protection merging units, APPIDs 0x4000-0x40ff on VLAN 100
            (32w0 &&& 32w0, 12w100, 16w0x4000 .. 16w0x40ff) : admit(1);
            // metering units on port 2 only, VLAN 200
            (32w2 &&& 32w0xffffffff, 12w200, 16w0x4100 .. 16w0x41ff) : admit(2);
            // untagged legacy unit
            (32w0 &&& 32w0, 12w0, 16w0x4000 .. 16w0x7fff) : admit(3);
        }
        size = 256;
    }

    apply {
        if (!hdr.sv.isValid()) {
            send_to_port(UPLINK_PORT);
            return;
        }
        if (!meta.sv_multicast) {
            send_to_port(QUARANTINE_VPORT);
            return;
        }
        streams.apply();
        if (!meta.admitted) {
            send_to_port(QUARANTINE_VPORT);
            return;
        }
        last_seen.write(meta.slot, (bit<32>)((bit<64>)istd.timestamp));
        if (stream_rate.execute(meta.slot) == PNA_MeterColor_t.RED) {
            send_to_port(QUARANTINE_VPORT);
        } else if (hdr.sv.simulation == 1) {
            send_to_port(TEST_VPORT);
        } else {
            send_to_port(UPLINK_PORT);
        }
    }
}

control SvDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.sv);
    }
}

PNA_NIC(SvParser(), SvControl(), SvDeparser()) main;
