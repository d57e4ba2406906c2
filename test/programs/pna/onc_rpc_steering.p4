// ONC RPC (Sun RPC) call steering for an NFS server NIC.
//
// RPC calls arrive over UDP, or over TCP behind a four-byte record marker.
// The parser recognises RPC by destination port: a value set of ports that
// the control plane has registered with the portmapper, plus the reserved
// range 600-1023 (a range case in the select), plus 111 itself. The call
// header gives the program, version and procedure. A sub-control polices
// every (program, procedure) class with a direct meter: calls over the rate
// (RED) go to the slow-path vport. Surviving calls are spread over the
// server's receive vports with an action selector that hashes the client
// address and port, so that one client's calls stay in order. Replies,
// non-final TCP fragments, RPC versions other than 2, portmapper calls and
// programs other than NFS and MOUNT go to the host unchanged.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
typedef bit<32> ip4_t;
typedef bit<32> RpcProg_t;

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORTMAP_PORT = 111;

const RpcProg_t PROG_PORTMAP = 100000;
const RpcProg_t PROG_NFS     = 100003;
const RpcProg_t PROG_MOUNT   = 100005;

const PortId_t HOST_VPORT = (PortId_t) 32w0x100;
const PortId_t SLOW_VPORT = (PortId_t) 32w0x101;

header ethernet_t { mac_t dst; mac_t src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    ip4_t src; ip4_t dst;
}
header udp_t { bit<16> sport; bit<16> dport; bit<16> len; bit<16> checksum; }
header tcp_t {
    bit<16> sport; bit<16> dport; bit<32> seq; bit<32> ack;
    bit<4> dataOffset; bit<4> res; bit<8> flags;
    bit<16> window; bit<16> checksum; bit<16> urgent;
}
// The record marker that frames RPC messages on a stream.
header rpc_record_t { bit<1> last; bit<31> length; }
header rpc_msg_t { bit<32> xid; bit<32> msg_type; }
header rpc_call_t {
    bit<32>   rpcvers;
    RpcProg_t prog;
    bit<32>   vers;
    bit<32>   proc;
}

struct headers_t {
    ethernet_t   eth;
    ipv4_t       ipv4;
    udp_t        udp;
    tcp_t        tcp;
    rpc_record_t record;
    rpc_msg_t    msg;
    rpc_call_t   call;
}

enum RpcTransport_t { NONE, OVER_UDP, OVER_TCP }

struct meta_t {
    bit<16> client_port;
    bool    slow_path;
}

parser RpcParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(32) rpc_ports;

    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.client_port = hdr.udp.sport;
        transition select(hdr.udp.dport) {
            PORTMAP_PORT: parse_msg;
            16w600 .. 16w1023: parse_msg;
            rpc_ports: parse_msg;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        meta.client_port = hdr.tcp.sport;
        transition select(hdr.tcp.dataOffset, hdr.tcp.dport) {
            (5, PORTMAP_PORT): parse_record;
            (5, 16w600 .. 16w1023): parse_record;
            default: check_tcp_port;
        }
    }
    state check_tcp_port {
        transition select(hdr.tcp.dataOffset) {
            5: check_tcp_vset;
            default: accept;
        }
    }
    state check_tcp_vset {
        transition select(hdr.tcp.dport) {
            rpc_ports: parse_record;
            default: accept;
        }
    }
    state parse_record {
        pkt.extract(hdr.record);
        transition parse_msg;
    }
    state parse_msg {
        pkt.extract(hdr.msg);
        transition select(hdr.msg.msg_type) {
            0: parse_call;
            default: accept;
        }
    }
    state parse_call {
        pkt.extract(hdr.call);
        transition accept;
    }
}

// Polices each (program, procedure) class; sets meta.slow_path on RED.
control CallPolicer(in rpc_call_t call, inout meta_t meta) {
    DirectMeter(PNA_MeterType_t.PACKETS) class_rate;

    action police() {
        meta.slow_path = class_rate.execute() == PNA_MeterColor_t.RED;
    }
    action always_slow() { meta.slow_path = true; }

    table call_classes {
        key = {
            call.prog : exact;
            call.proc : ternary;
        }
        actions = { police; always_slow; NoAction; }
        const default_action = NoAction();
        pna_direct_meter = class_rate;
        size = 512;
    }

    apply {
        meta.slow_path = false;
        call_classes.apply();
    }
}

RpcTransport_t transport_of(in headers_t hdr) {
    if (hdr.udp.isValid()) {
        return RpcTransport_t.OVER_UDP;
    }
    if (hdr.tcp.isValid()) {
        return RpcTransport_t.OVER_TCP;
    }
    return RpcTransport_t.NONE;
}

control RpcControl(inout headers_t hdr, inout meta_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    CallPolicer() policer;

    action to_vport(PortId_t vport) { send_to_port(vport); }
    action to_host() { send_to_port(HOST_VPORT); }

    @name("rpc_services")
    table services {
        key = {
            hdr.ipv4.dst     : exact;
            hdr.call.prog    : exact;
            hdr.call.vers    : range;
            hdr.ipv4.src     : selector;
            meta.client_port : selector;
        }
        actions = { to_vport; to_host; }
        @name("server_queues")
        pna_implementation = ActionSelector(PNA_HashAlgorithm_t.CRC32, 1024, 8);
        size = 1024;
    }

    apply {
        RpcTransport_t t = transport_of(hdr);
        if (t == RpcTransport_t.NONE || !hdr.msg.isValid()) {
            to_host();
            exit;
        }
        // Only final fragments of a record are steered; the host reassembles
        // the others.
        if (t == RpcTransport_t.OVER_TCP && hdr.record.last == 0) {
            to_host();
            exit;
        }
        if (!hdr.call.isValid() || hdr.call.rpcvers != 2) {
            to_host();
            exit;
        }
        // The host's portmapper answers the portmapper itself; only NFS and
        // its mount protocol are steered.
        if (hdr.call.prog == PROG_PORTMAP ||
            (hdr.call.prog != PROG_NFS && hdr.call.prog != PROG_MOUNT)) {
            to_host();
            exit;
        }
        policer.apply(hdr.call, meta);
        if (meta.slow_path) {
            send_to_port(SLOW_VPORT);
            exit;
        }
        services.apply();
    }
}

control RpcDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.record);
        pkt.emit(hdr.msg);
        pkt.emit(hdr.call);
    }
}

PNA_NIC(RpcParser(), RpcControl(), RpcDeparser()) main;
