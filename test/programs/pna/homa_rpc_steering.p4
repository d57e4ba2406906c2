// Receive-side offload for the Homa RPC transport on the PNA NIC. Homa
// packets (IP protocol 146) carry a common header and then one body whose
// layout depends on the packet type, a header union here. The NIC steers
// each incoming RPC to the host queue that serves its port (one action
// profile member per queue, shared by ports), remembers in a register the
// offset the host last granted each RPC, and sends DATA that runs past its
// grant (plus the unscheduled allowance of its port) to the slow path
// instead of the fast queue, as it does with DATA over the byte meter of
// its RPC. Outgoing GRANTs from the host update the register and get an
// IPv4 DSCP chosen by their priority, so that the fabric schedules them.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_HOMA = 146;
const PortId_t SLOW_PATH_PORT = (PortId_t) 32w60;

enum bit<8> HomaType {
    DATA     = 0x10,
    GRANT    = 0x11,
    RESEND   = 0x12,
    UNKNOWN  = 0x13,
    BUSY     = 0x14,
    NEED_ACK = 0x16
}

enum RpcState {
    WITHIN_GRANT,
    OVERRUN,
    CONTROL
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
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

header homa_common_t {
    bit<16>  sport;
    bit<16>  dport;
    bit<64>  unused1;
    bit<4>   doff;
    bit<4>   rsv;
    HomaType type;
    bit<16>  seq;
    bit<16>  checksum;
    bit<16>  unused3;
    bit<64>  senderId;
}

header homa_data_t {
    bit<32> messageLength;
    bit<32> incoming;
    bit<16> cutoffVersion;
    bit<8>  retransmit;
    bit<8>  pad;
    bit<32> offset;
    bit<32> segmentLength;
}

header homa_grant_t {
    bit<32> offset;
    bit<8>  priority;
    bit<8>  resendAll;
}

header homa_resend_t {
    bit<32> offset;
    bit<32> length;
    bit<8>  priority;
}

header_union homa_body_t {
    homa_data_t   data;
    homa_grant_t  grant;
    homa_resend_t resend;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    homa_common_t homa;
    homa_body_t   body;
}

struct metadata_t {
    bit<16>  slot;
    bit<32>  granted;
    bit<32>  allowance;
    RpcState state;
    bool     from_host;
}

parser HomaParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ck;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                hdr.ipv4.totalLen, hdr.ipv4.identification,
                hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        verify(ck.get() == 0, error.HeaderTooShort);
        transition select(hdr.ipv4.protocol, hdr.ipv4.ihl) {
            (PROTO_HOMA, 5): parse_homa;
            default: accept;
        }
    }
    state parse_homa {
        pkt.extract(hdr.homa);
        transition select(hdr.homa.type) {
            HomaType.DATA: parse_data;
            HomaType.GRANT: parse_grant;
            HomaType.RESEND: parse_resend;
            default: accept;
        }
    }
    state parse_data {
        pkt.extract(hdr.body.data);
        transition accept;
    }
    state parse_grant {
        pkt.extract(hdr.body.grant);
        transition accept;
    }
    state parse_resend {
        pkt.extract(hdr.body.resend);
        transition accept;
    }
}

// The register slot of an RPC: its id folded onto 16 bits, with the
// client's port so that two clients' first RPCs do not share a slot.
bit<16> rpc_slot(in bit<64> id, in bit<16> port) {
    return id[15:0] ^ id[31:16] ^ id[47:32] ^ id[63:48] ^ port;
}

control HomaControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<16>>(65536) granted_offset;
    // Packets per outcome, in registers: the controller reads those.
    Register<bit<32>, bit<2>>(4) outcomes;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) port_hits;
    Meter<bit<16>>(1024, PNA_MeterType_t.BYTES) unscheduled;
    ActionProfile(128) queues;

    action host_side() {
        meta.from_host = true;
    }
    action net_side() {
        meta.from_host = false;
    }
    table port_role {
        key = {
            istd.input_port : exact @name("port");
        }
        actions = { host_side; net_side; }
        const entries = {
            (PortId_t) 32w0 : net_side();
            (PortId_t) 32w1 : net_side();
        }
        default_action = host_side();
        size = 64;
    }

    action to_queue(PortId_t vport, bit<32> allowance) {
        meta.allowance = allowance;
        send_to_port(vport);
    }
    table listeners {
        key = {
            hdr.homa.dport    : range @name("server_port");
            hdr.ipv4.dstAddr  : lpm @name("server");
        }
        actions = { to_queue; }
        pna_implementation = queues;
        size = 1024;
    }

    action mark_grant(bit<6> dscp) {
        hdr.ipv4.dscp = dscp;
        port_hits.count();
    }
    action keep_grant() {
        port_hits.count();
    }
    table grant_classes {
        key = {
            hdr.body.grant.priority : ternary @name("priority");
            hdr.homa.sport          : optional @name("server_port");
        }
        actions = { mark_grant; keep_grant; }
        const entries = {
            (8w0 &&& 8w0xf8, _) : mark_grant(46);
            (_, 16w4000)        : mark_grant(34);
        }
        default_action = keep_grant();
        pna_direct_counter = port_hits;
        size = 64;
    }

    apply {
        if (!hdr.homa.isValid()) {
            return;
        }
        port_role.apply();
        if (meta.from_host) {
            // The host sends the grant; remember how far it lets the sender go.
            if (hdr.body.grant.isValid()) {
                meta.slot = rpc_slot(hdr.homa.senderId, hdr.homa.dport);
                granted_offset.write(meta.slot, hdr.body.grant.offset);
                grant_classes.apply();
            }
            send_to_port((PortId_t) 32w0);
            return;
        }

        meta.state = RpcState.CONTROL;
        if (hdr.body.data.isValid()) {
            meta.slot = rpc_slot(hdr.homa.senderId, hdr.homa.sport);
            meta.granted = granted_offset.read(meta.slot);
            PNA_MeterColor_t colour = unscheduled.execute(6w0 ++ meta.slot[9:0]);
            meta.state = RpcState.WITHIN_GRANT;
            if (colour == PNA_MeterColor_t.RED) {
                meta.state = RpcState.OVERRUN;
            }
        }
        switch (listeners.apply().action_run) {
            to_queue: {
                if (meta.state == RpcState.WITHIN_GRANT &&
                    hdr.body.data.offset + hdr.body.data.segmentLength >
                        meta.granted + meta.allowance) {
                    meta.state = RpcState.OVERRUN;
                }
                if (meta.state == RpcState.OVERRUN) {
                    send_to_port(SLOW_PATH_PORT);
                }
            }
            default: {
                // No host listens on the port: the slow path answers.
                send_to_port(SLOW_PATH_PORT);
            }
        }
        bit<2> outcome = 2;
        if (meta.state == RpcState.WITHIN_GRANT) {
            outcome = 0;
        } else if (meta.state == RpcState.OVERRUN) {
            outcome = 1;
        }
        outcomes.write(outcome, outcomes.read(outcome) + 1);
    }
}

control HomaDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                hdr.ipv4.totalLen, hdr.ipv4.identification,
                hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.homa);
        pkt.emit(hdr.body);
    }
}

PNA_NIC(HomaParser(), HomaControl(), HomaDeparser()) main;
