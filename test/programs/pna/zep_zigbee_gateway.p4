// The ingress filter of a ZigBee coordinator host whose radios are remote
// bridges that tunnel IEEE 802.15.4 frames over UDP in the ZigBee
// Encapsulation Protocol (ZEP version 2, port 17754), on its PNA NIC. A
// ZEP data packet carries the radio channel, the bridge's device id, the
// link quality, a timestamp and a sequence number, then the 802.15.4
// frame: a little-endian frame control field, a sequence number and the
// addressing fields, whose sizes the frame control gives (a short or an
// extended destination address). Channels outside 11 to 26 are dropped;
// beacons go to the network manager; data and MAC commands for one of the
// site's PANs go to that PAN's coordinator core, broadcasts to it are
// policed, and frames for other PANs are dropped. Unsecured data frames
// are refused on PANs that require security. Lost ZEP packets are counted
// per bridge from the sequence numbers.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> ZEP_PORT = 17754;
const bit<16> ZEP_PREAMBLE = 0x4558;   // "EX"
const PortId_t NETWORK_MANAGER = (PortId_t) 32w1;
const PortId_t HOST = (PortId_t) 32w2;
const bit<32> BRIDGES = 64;

enum bit<3> mac_frame_t { BEACON = 0, DATA = 1, ACK = 2, COMMAND = 3 }
enum bit<2> addr_mode_t { NONE = 0, SHORT = 2, EXTENDED = 3 }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> protocol;
    bit<16> csum; bit<32> src; bit<32> dst;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> len; bit<16> csum; }
header zep_t {
    bit<16> preamble; bit<8> version; bit<8> zepType; bit<8> channel;
    bit<16> deviceId; bit<8> crcMode; bit<8> lqi; bit<64> timestamp;
    bit<32> sequence; bit<80> reserved; bit<8> length;
}
// Frame control, least significant octet first.
header mac_t {
    bit<1> rsvd; bit<1> panIdCompression; bit<1> ackRequest; bit<1> framePending;
    bit<1> security; mac_frame_t frameType;
    addr_mode_t srcMode; bit<2> frameVersion; addr_mode_t dstMode; bit<2> rsvd2;
    bit<8> sequence;
}
header pan_t { bit<16> panIdLe; }
header short_addr_t { bit<16> addrLe; }
header ext_addr_t { bit<64> addrLe; }
header_union mac_addr_t {
    short_addr_t short;
    ext_addr_t   ext;
}

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    udp_t      udp;
    zep_t      zep;
    mac_t      mac;
    pan_t      dstPan;
    mac_addr_t dst;
}

struct metadata_t {
    bit<16> pan;
    PNA_MeterColor_t color;
    bit<16> meterIndex;
}

parser ZepParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.frag, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): udp;
            default: accept;
        }
    }
    state udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort, pkt.lookahead<bit<32>>()) {
            (ZEP_PORT, ZEP_PREAMBLE ++ 8w2 ++ 8w1): zep;   // version 2, data
            default: accept;
        }
    }
    state zep {
        pkt.extract(hdr.zep);
        pkt.extract(hdr.mac);
        transition select(hdr.mac.dstMode) {
            addr_mode_t.SHORT: dst_short;
            addr_mode_t.EXTENDED: dst_ext;
            default: accept;
        }
    }
    state dst_short {
        pkt.extract(hdr.dstPan);
        pkt.extract(hdr.dst.short);
        transition accept;
    }
    state dst_ext {
        pkt.extract(hdr.dstPan);
        pkt.extract(hdr.dst.ext);
        transition accept;
    }
}

control ZepControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<32>>(BRIDGES) next_sequence;
    Counter<bit<64>, bit<32>>(BRIDGES, PNA_CounterType_t.PACKETS) lost;
    Meter<bit<16>>(16, PNA_MeterType_t.PACKETS) broadcasts;

    action coordinator(PortId_t core, bit<1> secured, bit<16> meterIndex) {
        send_to_port(core);
        meta.color = PNA_MeterColor_t.GREEN;
        meta.meterIndex = meterIndex;
        if (secured == 1 && hdr.mac.security == 0 && hdr.mac.frameType == mac_frame_t.DATA) {
            meta.color = PNA_MeterColor_t.RED;
        }
    }
    action foreign() { drop_packet(); }
    table pans {
        key = { meta.pan: exact; }
        actions = { coordinator; foreign; }
        const default_action = foreign();
        const entries = {
            0x1a62: coordinator((PortId_t) 32w8, 1, 0);
            0x1a63: coordinator((PortId_t) 32w9, 0, 1);
        }
    }

    apply {
        if (!hdr.zep.isValid()) {
            send_to_port(HOST);
            exit;
        }
        if (hdr.zep.channel < 11 || hdr.zep.channel > 26) {
            drop_packet();
            exit;
        }
        bit<32> bridge = (bit<32>) hdr.zep.deviceId[5:0];
        bit<32> expected = next_sequence.read(bridge);
        if (expected != 0 && hdr.zep.sequence != expected) {
            lost.count(bridge);
        }
        next_sequence.write(bridge, hdr.zep.sequence + 1);

        if (hdr.mac.frameType == mac_frame_t.BEACON) {
            send_to_port(NETWORK_MANAGER);
        } else if (hdr.dstPan.isValid()) {
            meta.pan = hdr.dstPan.panIdLe[7:0] ++ hdr.dstPan.panIdLe[15:8];
            meta.color = PNA_MeterColor_t.GREEN;
            switch (pans.apply().action_run) {
                coordinator: {
                    if (hdr.dst.short.isValid() && hdr.dst.short.addrLe == 0xffff &&
                        meta.color == PNA_MeterColor_t.GREEN) {
                        meta.color = broadcasts.execute(meta.meterIndex);
                    }
                }
                default: { }
            }
            if (meta.color == PNA_MeterColor_t.RED) {
                drop_packet();
            }
        } else {
            send_to_port(NETWORK_MANAGER);
        }
    }
}

control ZepDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.zep);
        pkt.emit(hdr.mac);
        pkt.emit(hdr.dstPan);
        pkt.emit(hdr.dst);
    }
}

PNA_NIC(ZepParser(), ZepControl(), ZepDeparser()) main;
