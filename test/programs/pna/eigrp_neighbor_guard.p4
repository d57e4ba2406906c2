// A guard for the EIGRP control plane of a router whose routing daemon runs
// on the host. EIGRP packets (IP protocol 88) are checked in the NIC before
// they reach the daemon: the IPv4 header checksum must hold, the version
// be 2, the autonomous system the one configured on the arrival
// interface, and - where the interface requires authentication - the
// first TLV must be an authentication TLV. Packets from known neighbours
// pass to the daemon's queue; from an unknown source only hellos pass (a
// neighbour has to start somewhere), through a per-interface meter so that
// a flood of hellos cannot starve the daemon. Each drop reason is counted.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_EIGRP = 88;
const bit<32> EIGRP_GROUP = 0xe000000a;   // 224.0.0.10

const bit<8>  OPCODE_HELLO = 5;
const bit<16> TLV_AUTHENTICATION = 0x0002;

typedef bit<6> Iface_t;

const PortId_t DAEMON_QUEUE = (PortId_t) 32w0;

enum bit<3> Drop_t {
    NOT_ENABLED = 0,
    BAD_HEADER  = 1,
    WRONG_AS    = 2,
    NO_AUTH     = 3,
    STRANGER    = 4,
    HELLO_FLOOD = 5,
    NONE        = 7
}

error {
    Ipv4Checksum
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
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

header eigrp_t {
    bit<8>  version;
    bit<8>  opcode;
    bit<16> checksum;
    bit<32> flags;
    bit<32> sequence;
    bit<32> ack;
    bit<16> routerId;
    bit<16> autonomousSystem;
}

header tlv_t {
    bit<16> type;
    bit<16> length;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    eigrp_t    eigrp;
    tlv_t      first_tlv;
}

struct metadata_t {
    Iface_t iface;
    bit<16> as_number;
    bit<1>  auth_required;
    Drop_t  reason;
}

parser EigrpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ip_sum;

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
            (5, 0, PROTO_EIGRP): check_ipv4;
            default: accept;
        }
    }
    state check_ipv4 {
        ip_sum.clear();
        ip_sum.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                    hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                    hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                    hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        verify(ip_sum.get() == 0, error.Ipv4Checksum);
        pkt.extract(hdr.eigrp);
        transition select(hdr.ipv4.totalLen) {
            0 .. 43: accept;
            default: parse_tlv;
        }
    }
    state parse_tlv {
        pkt.extract(hdr.first_tlv);
        transition accept;
    }
}

// The per-interface checks of the EIGRP header.
control HeaderChecks(in headers_t hdr, inout metadata_t meta) {
    apply {
        if (hdr.eigrp.version != 2 || hdr.ipv4.ttl == 0) {
            meta.reason = Drop_t.BAD_HEADER;
        } else if (hdr.eigrp.autonomousSystem != meta.as_number) {
            meta.reason = Drop_t.WRONG_AS;
        } else if (meta.auth_required == 1 &&
                   (!hdr.first_tlv.isValid() || hdr.first_tlv.type != TLV_AUTHENTICATION)) {
            meta.reason = Drop_t.NO_AUTH;
        }
    }
}

control EigrpControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, Drop_t>(8, PNA_CounterType_t.PACKETS) drops;
    Meter<Iface_t>(64, PNA_MeterType_t.PACKETS) stranger_hellos;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) neighbor_traffic;
    HeaderChecks() header_checks;

    action enabled(Iface_t iface, bit<16> as_number, bit<1> auth_required) {
        meta.iface = iface;
        meta.as_number = as_number;
        meta.auth_required = auth_required;
    }
    action not_enabled() {
        meta.reason = Drop_t.NOT_ENABLED;
    }
    table interfaces {
        key = { istd.input_port : exact @name("port"); }
        actions = { enabled; not_enabled; }
        default_action = not_enabled();
        size = 64;
    }

    action known() {
        neighbor_traffic.count();
    }
    table neighbors {
        key = {
            meta.iface       : exact @name("iface");
            hdr.ipv4.srcAddr : exact @name("neighbor");
        }
        actions = { known; NoAction; }
        default_action = NoAction();
        pna_direct_counter = neighbor_traffic;
        size = 1024;
    }

    apply {
        if (!hdr.ipv4.isValid() || hdr.ipv4.protocol != PROTO_EIGRP) {
            send_to_port(DAEMON_QUEUE);
            return;
        }
        meta.reason = Drop_t.NONE;
        if (istd.parser_error != error.NoError || !hdr.eigrp.isValid()) {
            meta.reason = Drop_t.BAD_HEADER;
        } else if (interfaces.apply().hit) {
            header_checks.apply(hdr, meta);
        }
        if (meta.reason == Drop_t.NONE) {
            // No check failed: now who sent it.
            if (neighbors.apply().hit) {
                send_to_port(DAEMON_QUEUE);
                return;
            }
            if (hdr.eigrp.opcode != OPCODE_HELLO || hdr.ipv4.dstAddr != EIGRP_GROUP) {
                meta.reason = Drop_t.STRANGER;
            } else if (stranger_hellos.execute(meta.iface) == PNA_MeterColor_t.RED) {
                meta.reason = Drop_t.HELLO_FLOOD;
            } else {
                send_to_port(DAEMON_QUEUE);
                return;
            }
        }
        drops.count(meta.reason);
        drop_packet();
    }
}

control EigrpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.eigrp);
        pkt.emit(hdr.first_tlv);
    }
}

PNA_NIC(EigrpParser(), EigrpControl(), EigrpDeparser()) main;
