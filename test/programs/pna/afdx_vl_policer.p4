// The receive side of an avionics full-duplex Ethernet (AFDX, ARINC 664
// part 7) end system, on its NIC. Each virtual link (VL) is a multicast
// destination 03:00:00:00:VL:VL; the source MAC holds the constant
// 02:00:00, the sender's user-defined id and the interface id that says
// which of the two redundant networks (A on one port, B on the other) the
// frame was sent on. The NIC checks what the integrity checking of the
// standard checks before a frame reaches a partition: that the VL is
// configured, that the frame came on the network its interface id names,
// that it is not longer than the VL's maximum, and that it keeps to the
// VL's bandwidth allocation gap (a meter per VL). Then the UDP destination
// port picks the communication port (a virtual port of the host for each
// sampling or queuing port).
//
// Rejected frames go to the sink, counted per VL and reason in a register;
// the configuration table counts the frames of each VL directly.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<32> VL_PREFIX = 0x03000000;
const bit<24> SOURCE_CONSTANT = 0x020000;

const PortId_t SINK_VPORT = (PortId_t) 32w0x1ff;

enum bit<2> Reject_t { NETWORK = 0, LENGTH = 1, BAG = 2, COMM_PORT = 3 }

header ethernet_t {
    bit<32> vlPrefix; bit<16> vlId;
    bit<24> srcConstant; bit<16> userId; bit<3> interfaceId; bit<5> zero;
    bit<16> etherType;
}
header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  tos;    bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
}

struct metadata_t { bool afdx; }

parser AfdxParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.vlPrefix, hdr.ethernet.srcConstant, hdr.ethernet.etherType) {
            (VL_PREFIX, SOURCE_CONSTANT, ETHERTYPE_IPV4): parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol) {
            (5, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.afdx = true;
        transition accept;
    }
}

control AfdxControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) vl_frames;
    Meter<bit<12>>(4096, PNA_MeterType_t.PACKETS) bag;
    Register<bit<32>, bit<14>>(16384) rejected;

    bit<3> network = 0;
    bit<12> vlIndex = 0;
    bit<16> maxIpLength = 0;
    Reject_t reason = Reject_t.NETWORK;

    // interface_id: 0b001 for network A, 0b010 for network B
    action network_port(bit<3> interface_id) { network = interface_id; }
    action other_port() { send_to_port(SINK_VPORT); exit; }
    table ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { network_port; other_port; }
        const default_action = other_port();
        size = 4;
    }

    action vl(bit<12> index, bit<16> max_ip_length) {
        vl_frames.count();
        vlIndex = index;
        maxIpLength = max_ip_length;
    }
    action unknown_vl() { vl_frames.count(); send_to_port(SINK_VPORT); exit; }
    table virtual_links {
        key = { hdr.ethernet.vlId : exact @name("vl_id"); }
        actions = { vl; unknown_vl; }
        const default_action = unknown_vl();
        pna_direct_counter = vl_frames;
        size = 4096;
    }

    action comm_port(PortId_t vport) { send_to_port(vport); }
    action no_comm_port() { reason = Reject_t.COMM_PORT; }
    table comm_ports {
        key = {
            hdr.ethernet.vlId : exact @name("vl_id");
            hdr.ipv4.dstAddr  : exact @name("destination");
            hdr.udp.dstPort   : exact @name("udp_port");
        }
        actions = { comm_port; no_comm_port; }
        const default_action = no_comm_port();
        size = 8192;
    }

    apply {
        if (!meta.afdx || istd.parser_error != error.NoError) {
            send_to_port(SINK_VPORT);      // an end system takes AFDX frames only
            return;
        }
        ports.apply();
        virtual_links.apply();
        bool ok = false;
        if (hdr.ethernet.interfaceId != network) {
            reason = Reject_t.NETWORK;
        } else if (hdr.ipv4.totalLen > maxIpLength) {
            reason = Reject_t.LENGTH;
        } else if (bag.execute(vlIndex) == PNA_MeterColor_t.RED) {
            reason = Reject_t.BAG;
        } else if (comm_ports.apply().hit) {
            ok = true;
        }
        if (!ok) {
            bit<14> slot = vlIndex ++ (bit<2>) reason;
            rejected.write(slot, rejected.read(slot) + 1);
            send_to_port(SINK_VPORT);
        }
    }
}

control AfdxDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(AfdxParser(), AfdxControl(), AfdxDeparser()) main;
