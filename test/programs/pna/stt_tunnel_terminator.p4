// An STT (stateless transport tunnelling) endpoint on the PNA NIC of a
// hypervisor. STT frames ride a TCP-like header on port 7471; the NIC checks
// the outer addresses against its tunnel endpoints, reads the frame header
// (its 64-bit context id names the tenant network) and the inner Ethernet
// frame through a sub-parser, strips the outer headers and hands the inner
// frame to the virtual port of the tenant's VM, picked by the context id and
// the inner destination MAC. Frames of an unknown context are counted and
// dropped; non-STT traffic passes to the host stack untouched.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_TCP = 6;
const bit<16> STT_PORT = 7471;
const PortId_t HOST_PORT = (PortId_t) 32w0x100;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> protocol;
    bit<16> csum; bit<32> src; bit<32> dst;
}
header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seq; bit<32> ack;
    bit<4> dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> csum; bit<16> urgent;
}
header stt_t {
    bit<8>  version;
    bit<8>  flags;
    bit<8>  l4Offset;
    bit<8>  reserved;
    bit<16> mss;
    bit<3>  pcp;
    bit<1>  vlanPresent;
    bit<12> vid;
    bit<64> contextId;
    bit<16> padding;
}

struct inner_t {
    ethernet_t eth;
    vlan_t     vlan;
    ipv4_t     ipv4;
}

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    tcp_t      tcp;
    stt_t      stt;
    inner_t    inner;
}

struct metadata_t {
    bit<32> tenant;
    bool    outer_ok;
}

parser InnerParser(packet_in pkt, inout inner_t h) {
    state start {
        pkt.extract(h.eth);
        transition select(h.eth.etherType) {
            ETHERTYPE_VLAN: vlan;
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state vlan {
        pkt.extract(h.vlan);
        transition select(h.vlan.etherType) {
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 { pkt.extract(h.ipv4); transition accept; }
}

parser SttParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    InnerParser() inner_parser;
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        // Only unfragmented, option-free outer headers carry STT here.
        transition select(hdr.ipv4.ihl, hdr.ipv4.frag, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): tcp;
            default: accept;
        }
    }
    state tcp {
        pkt.extract(hdr.tcp);
        transition select(hdr.tcp.dstPort, hdr.tcp.dataOffset) {
            (STT_PORT, 5): stt;
            default: accept;
        }
    }
    state stt {
        pkt.extract(hdr.stt);
        transition select(hdr.stt.version) {
            0: inner;
            default: accept;
        }
    }
    state inner {
        inner_parser.apply(pkt, hdr.inner);
        transition accept;
    }
}

control SttControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS) unknown_context;

    action to_host() { send_to_port(HOST_PORT); }
    action drop() { drop_packet(); }

    action local_endpoint() { meta.outer_ok = true; }
    table endpoints {
        key = { hdr.ipv4.dst: exact @name("local_ip"); }
        actions = { local_endpoint; NoAction; }
        const default_action = NoAction;
        size = 64;
    }

    action set_tenant(bit<32> tenant) { meta.tenant = tenant; }
    action unknown() { unknown_context.count(hdr.stt.contextId[7:0]); drop_packet(); }
    table contexts {
        key = { hdr.stt.contextId: exact; }
        actions = { set_tenant; unknown; }
        const default_action = unknown();
        size = 4096;
    }

    action deliver(PortId_t vport) {
        hdr.eth.setInvalid();
        hdr.ipv4.setInvalid();
        hdr.tcp.setInvalid();
        hdr.stt.setInvalid();
        send_to_port(vport);
    }
    table vms {
        key = {
            meta.tenant: exact;
            hdr.inner.eth.dst: exact @name("inner_dst");
        }
        actions = { deliver; drop; }
        const default_action = drop();
        const entries = {
            (1, 48w0x020000000001): deliver((PortId_t) 32w1);
            (1, 48w0x020000000002): deliver((PortId_t) 32w2);
        }
    }

    apply {
        if (istd.parser_error != error.NoError) {
            drop();
            exit;
        }
        meta.outer_ok = false;
        if (hdr.stt.isValid() && hdr.inner.eth.isValid()) {
            endpoints.apply();
        }
        if (!meta.outer_ok) {
            to_host();
            exit;
        }
        if (contexts.apply().hit) {
            vms.apply();
        }
    }
}

control SttDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.stt);
        pkt.emit(hdr.inner);
    }
}

PNA_NIC(SttParser(), SttControl(), SttDeparser()) main;
