// A connection tracker on the PNA NIC: TCP flows from the host are learnt
// into a table from its default action (add_entry); packets of known flows
// are counted per flow, a register holds the last TCP flags seen per slot,
// and unsolicited packets from the network are dropped and counted.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const ExpireTimeProfileId_t EXPIRE_DEFAULT = (ExpireTimeProfileId_t) 1;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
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

header tcp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    tcp_t      tcp;
}

struct metadata_t {
    bit<32> hostAddr;
    bit<32> peerAddr;
    bit<16> hostPort;
    bit<16> peerPort;
    bit<8>  flowSlot;
}

struct flow_params_t {
    bit<8> slot;
}

parser CtParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.protocol) {
            PROTO_TCP: parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition accept;
    }
}

control CtControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<8>>(256, PNA_CounterType_t.PACKETS_AND_BYTES) flow_packets;
    Counter<bit<32>, bit<1>>(1, PNA_CounterType_t.PACKETS) dropped;
    Register<bit<8>, bit<8>>(256) last_flags;
    // The target takes no initial value for a register.
    Register<bit<8>, bit<1>>(1) next_slot;

    bool from_host;
    bool known;

    action flow_hit(bit<8> slot) {
        meta.flowSlot = slot;
        known = true;
        restart_expire_timer();
    }
    // The target runs no calls under a condition in an action, nor uses
    // the status of add_entry: every miss tries to add the flow and takes
    // a slot, and only a host's packet counts as known.
    action flow_miss() {
        bit<8> slot = next_slot.read(0);
        flow_params_t params = { slot = slot };
        add_entry("flow_hit", params, EXPIRE_DEFAULT);
        next_slot.write(0, slot + 1);
        meta.flowSlot = slot;
        known = from_host;
    }
    // The target knows no add_on_miss property yet.
    @noWarn("ignore-prop")
    table flows {
        key = {
            meta.hostAddr  : exact;
            meta.peerAddr  : exact;
            meta.hostPort  : exact;
            meta.peerPort  : exact;
        }
        actions = { @tableonly flow_hit; @defaultonly flow_miss; }
        const default_action = flow_miss;
        add_on_miss = true;
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = 65536;
    }
    // Which ports face the host is the controller's to say: the target has
    // no port test it can run as a value.
    action host_side() {
        from_host = true;
    }
    action net_side() {
        from_host = false;
    }
    table port_side {
        key = { istd.input_port : exact @name("port"); }
        actions = { host_side; net_side; }
        const default_action = net_side();
        size = 64;
    }
    apply {
        if (!hdr.tcp.isValid()) {
            return;
        }
        port_side.apply();
        if (from_host) {
            meta.hostAddr = hdr.ipv4.srcAddr;
            meta.peerAddr = hdr.ipv4.dstAddr;
            meta.hostPort = hdr.tcp.srcPort;
            meta.peerPort = hdr.tcp.dstPort;
        } else {
            meta.hostAddr = hdr.ipv4.dstAddr;
            meta.peerAddr = hdr.ipv4.srcAddr;
            meta.hostPort = hdr.tcp.dstPort;
            meta.peerPort = hdr.tcp.srcPort;
        }
        flows.apply();
        if (known) {
            flow_packets.count(meta.flowSlot);
            last_flags.write(meta.flowSlot, hdr.tcp.flags);
        } else {
            dropped.count(0);
            drop_packet();
        }
    }
}

control CtDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(CtParser(), CtControl(), CtDeparser()) main;
