// The notification point of RoCEv2 congestion control on the PNA NIC. A
// RoCEv2 packet from the network that arrives marked "congestion
// experienced" is delivered to the host as usual (through a mirror to the
// host port), and the packet itself is turned round into a congestion
// notification packet (CNP) for the queue pair that sent it: addresses
// swapped, opcode 0x81, the sender's queue pair taken from the connection
// table, the 16 reserved bytes cleared and the invariant CRC made again.
// At most one CNP per queue pair is sent in each interval, which the class
// of the traffic sets; the time of the last CNP is kept in a register per
// connection slot. Receptions are counted per kind.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> ROCEV2_PORT = 4791;
const bit<8>  OPCODE_CNP = 0x81;
const bit<2>  ECN_CE = 3;
const bit<2>  ECN_ECT1 = 1;

// IP (20) + UDP (8) + BTH (12) + reserved (16) + ICRC (4).
const bit<16> CNP_IP_LEN = 60;
const bit<16> CNP_UDP_LEN = 40;

#define CONN_SLOTS 4096
typedef bit<12> Slot_t;

const PortId_t HOST_PORT = (PortId_t) 32w0;
const MirrorSlotId_t DELIVER_SLOT = (MirrorSlotId_t) 0;
const MirrorSessionId_t HOST_SESSION = (MirrorSessionId_t) 3;

enum bit<2> Kind_t {
    PLAIN    = 0,
    MARKED   = 1,
    NOTIFIED = 2,
    HELD     = 3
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

// The base transport header of InfiniBand.
header bth_t {
    bit<8>  opcode;
    bit<1>  solicited;
    bit<1>  migReq;
    bit<2>  padCount;
    bit<4>  tver;
    bit<16> pkey;
    bit<1>  fecn;
    bit<1>  becn;
    bit<6>  resv6;
    bit<24> destQp;
    bit<1>  ackReq;
    bit<7>  resv7;
    bit<24> psn;
}

header cnp_body_t {
    bit<128> reserved;
}

header icrc_t {
    bit<32> crc;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    bth_t      bth;
    cnp_body_t body;
    icrc_t     icrc;
}

struct cnp_params_t {
    bit<32> interval;
    bit<6>  dscp;
}

struct metadata_t {
    Kind_t       kind;
    cnp_params_t params;
    bit<24>      peerQp;
    Slot_t       slot;
    bool         fromNet;
}

parser CnpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            ROCEV2_PORT: parse_bth;
            default: accept;
        }
    }
    state parse_bth {
        pkt.extract(hdr.bth);
        // The first 16 payload bytes become the CNP's reserved field; a
        // packet shorter than that cannot be turned round, and is left as
        // it is.
        transition select(hdr.ipv4.totalLen >= CNP_IP_LEN) {
            true: parse_body;
            false: accept;
        }
    }
    state parse_body {
        pkt.extract(hdr.body);
        transition accept;
    }
}

// Swaps two values of any type.
void swap<T>(inout T a, inout T b) {
    T t = a;
    a = b;
    b = t;
}

control CnpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, Slot_t>(CONN_SLOTS) last_cnp;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) slot_hash;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) icrc_hash;
    Counter<bit<64>, Kind_t>(4, PNA_CounterType_t.PACKETS_AND_BYTES) kinds;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) class_hits;

    // --- Which ports face the network -------------------------------------
    action network_port() {
        meta.fromNet = true;
    }
    action host_port() {
        meta.fromNet = false;
    }
    table port_roles {
        key = { istd.input_port : exact @name("port"); }
        actions = { network_port; host_port; }
        const default_action = host_port();
        size = 64;
    }

    // --- Classes of RoCE traffic and how often they may be notified ------
    action notify_every(bit<32> interval, bit<6> cnp_dscp) {
        class_hits.count();
        meta.params = { interval, cnp_dscp };
    }
    action never_notify() {
        class_hits.count();
    }
    table cnp_class {
        key = {
            hdr.ipv4.dscp : ternary @name("dscp");
            hdr.bth.opcode : range @name("opcode");
        }
        actions = { notify_every; never_notify; }
        const default_action = notify_every(50, 48);
        pna_direct_counter = class_hits;
        // Acknowledgements and CNPs themselves are never notified; the
        // lossless storage class is notified more often.
        entries = {
            priority = 30: (_, 0x10 .. 0x12) : never_notify();
            priority = 25: (_, OPCODE_CNP .. OPCODE_CNP) : never_notify();
            priority = 20: (6w26 &&& 6w0x3f, 0x00 .. 0x0c) : notify_every(20, 48);
            priority = 10: (6w24 &&& 6w0x38, _) : notify_every(100, 48);
        }
        size = 32;
    }

    // --- The queue pair at the far end of each local queue pair ---------
    action peer(bit<24> qp) {
        meta.peerQp = qp;
    }
    table connections {
        key = {
            hdr.ipv4.srcAddr : exact @name("peer_ip");
            hdr.bth.destQp   : exact @name("local_qp");
        }
        actions = { peer; NoAction; }
        default_action = NoAction();
        size = 16384;
    }

    action turn_round() {
        swap(hdr.ethernet.srcAddr, hdr.ethernet.dstAddr);
        swap(hdr.ipv4.srcAddr, hdr.ipv4.dstAddr);
        hdr.ipv4.dscp = meta.params.dscp;
        hdr.ipv4.ecn = ECN_ECT1;
        hdr.ipv4.ttl = 64;
        hdr.ipv4.totalLen = CNP_IP_LEN;
        hdr.ipv4.identification = 0;
        hdr.udp.length = CNP_UDP_LEN;
        hdr.udp.checksum = 0;
        hdr.bth.opcode = OPCODE_CNP;
        hdr.bth.solicited = 0;
        hdr.bth.migReq = 0;
        hdr.bth.padCount = 0;
        hdr.bth.fecn = 0;
        hdr.bth.becn = 1;
        hdr.bth.destQp = meta.peerQp;
        hdr.bth.ackReq = 0;
        hdr.bth.psn = 0;
        hdr.body.reserved = 0;
        hdr.icrc.setValid();
        // The invariant CRC covers the packet with its variant fields set to
        // ones, behind eight bytes of ones that stand for the local route
        // header.
        hdr.icrc.crc = icrc_hash.get_hash({ 64w0xffffffffffffffff,
            hdr.ipv4.version, hdr.ipv4.ihl, 8w0xff, hdr.ipv4.totalLen,
            hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
            8w0xff, hdr.ipv4.protocol, 16w0xffff, hdr.ipv4.srcAddr,
            hdr.ipv4.dstAddr, hdr.udp.srcPort, hdr.udp.dstPort,
            hdr.udp.length, 16w0xffff, hdr.bth.opcode, hdr.bth.solicited,
            hdr.bth.migReq, hdr.bth.padCount, hdr.bth.tver, hdr.bth.pkey,
            8w0xff, hdr.bth.destQp, hdr.bth.ackReq, hdr.bth.resv7,
            hdr.bth.psn, hdr.body.reserved });
        send_to_port(istd.input_port);
    }

    apply {
        meta.kind = Kind_t.PLAIN;
        port_roles.apply();
        if (!hdr.bth.isValid() || !meta.fromNet) {
            if (meta.fromNet) {
                send_to_port(HOST_PORT);
            }
            kinds.count(meta.kind);
            return;
        }
        send_to_port(HOST_PORT);
        if (hdr.ipv4.ecn != ECN_CE || !hdr.body.isValid()) {
            kinds.count(meta.kind);
            return;
        }
        meta.kind = Kind_t.MARKED;
        switch (cnp_class.apply().action_run) {
            never_notify: {
                kinds.count(meta.kind);
                return;
            }
            notify_every: {}
        }
        if (!connections.apply().hit) {
            kinds.count(meta.kind);
            return;
        }
        meta.slot = (Slot_t)slot_hash.get_hash(16w0,
            { hdr.ipv4.srcAddr, hdr.bth.destQp }, (bit<16>)CONN_SLOTS);
        bit<32> now = (bit<32>)(bit<64>)istd.timestamp;
        bit<32> last = last_cnp.read(meta.slot);
        if (now - last < meta.params.interval) {
            meta.kind = Kind_t.HELD;
        } else {
            last_cnp.write(meta.slot, now);
            meta.kind = Kind_t.NOTIFIED;
            // The host still gets the data; the packet itself becomes the CNP.
            mirror_packet(DELIVER_SLOT, HOST_SESSION);
            turn_round();
        }
        kinds.count(meta.kind);
    }
}

control CnpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // Only a CNP changed the IP header, but the sum of an unchanged
        // header is the one it already carries.
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.bth);
        pkt.emit(hdr.body);
        pkt.emit(hdr.icrc);
    }
}

PNA_NIC(CnpParser(), CnpControl(), CnpDeparser()) main;
