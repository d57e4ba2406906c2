// Steers traffic between the host's vports and the uplinks. The parser
// peeks at the IP version to fill an IPv4/IPv6 union. Network packets go to
// the vport that owns their destination (and may be copied); host packets
// leave through an uplink an action selector picks by flow hash. The host's
// end (address, MAC) is chosen by direction. Packets not punted to the CPU
// lose one hop; the deparser makes the IPv4 checksum again.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const MirrorSlotId_t COPY_SLOT = (MirrorSlotId_t) 8w1;

typedef bit<12> VportIdUint_t;
type VportIdUint_t VportId_t;
typedef bit<32> HostKey_t;
enum bit<2> L3Kind_t { NONE = 0, V4 = 1, V6 = 2 }
enum PathKind_t { TO_VPORT, TO_UPLINK, TO_CPU }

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

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header_union l3_t {
    ipv4_t v4;
    ipv6_t v6;
}

struct headers_t {
    ethernet_t ethernet;
    l3_t       l3;
}

struct host_end_t {
    HostKey_t addr;
    bit<48>   mac;
}

struct steer_t {
    host_end_t host;
    VportId_t  vport;
    PathKind_t path;
}

struct metadata_t {
    bool     fromNet;
    L3Kind_t kind;
    bit<8>   proto;
    steer_t  steer;
}

parser SteerParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_l3;
            ETHERTYPE_IPV6: parse_l3;
            default: accept;
        }
    }
    // The version nibble says which member of the union follows.
    state parse_l3 {
        transition select(pkt.lookahead<bit<4>>()) {
            4: parse_v4;
            6: parse_v6;
            default: accept;
        }
    }
    state parse_v4 {
        pkt.extract(hdr.l3.v4);
        meta.kind = L3Kind_t.V4;
        meta.proto = hdr.l3.v4.protocol;
        transition accept;
    }
    state parse_v6 {
        pkt.extract(hdr.l3.v6);
        meta.kind = L3Kind_t.V6;
        meta.proto = hdr.l3.v6.nextHdr;
        transition accept;
    }
}

control SteerControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 256, 16) uplinks;

    action net_port()  { meta.fromNet = true; }
    action host_port() { meta.fromNet = false; }
    table port_side {
        key = { istd.input_port : exact @name("port"); }
        actions = { net_port; host_port; }
        const default_action = net_port();
        size = 64;
    }

    // A vport that wants no copies names a session the controller leaves empty.
    action to_vport(VportId_t vport, PortId_t port, MirrorSessionId_t copies) {
        meta.steer.vport = vport;
        meta.steer.path = PathKind_t.TO_VPORT;
        send_to_port(port);
        mirror_packet(COPY_SLOT, copies);
    }
    action to_cpu() {
        meta.steer.path = PathKind_t.TO_CPU;
        send_to_port((PortId_t) (InterfaceIdUint_t) PNA_PORT_CPU);
    }
    table vports {
        key = {
            meta.steer.host.addr : exact @name("addr");
            meta.kind            : exact @name("kind");
        }
        actions = { to_vport; to_cpu; }
        const default_action = to_cpu();
        size = 4096;
    }

    action to_uplink(PortId_t port) {
        meta.steer.path = PathKind_t.TO_UPLINK;
        send_to_port(port);
    }
    table uplink_group {
        key = {
            meta.steer.host.mac  : exact @name("src_mac");
            meta.steer.host.addr : selector;
            meta.proto           : selector;
        }
        actions = { to_uplink; }
        pna_implementation = uplinks;
        size = 1024;
    }

    apply {
        port_side.apply();
        meta.steer.host.addr = hdr.l3.v4.isValid()
            ? SelectByDirection(meta.fromNet, hdr.l3.v4.dstAddr, hdr.l3.v4.srcAddr)
            : SelectByDirection(meta.fromNet, hdr.l3.v6.dstAddr[31:0], hdr.l3.v6.srcAddr[31:0]);
        meta.steer.host.mac = SelectByDirection(meta.fromNet, hdr.ethernet.dstAddr,
                                                hdr.ethernet.srcAddr);
        if (meta.fromNet) {
            vports.apply();
        } else {
            uplink_group.apply();
        }
        if (meta.steer.path == PathKind_t.TO_CPU) {
            return;
        }
        if (hdr.l3.v4.isValid()) {
            hdr.l3.v4.ttl = hdr.l3.v4.ttl |-| 1;
        } else if (hdr.l3.v6.isValid()) {
            hdr.l3.v6.hopLimit = hdr.l3.v6.hopLimit |-| 1;
        }
    }
}

control SteerDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.l3.v4.version, hdr.l3.v4.ihl, hdr.l3.v4.diffserv,
                hdr.l3.v4.totalLen, hdr.l3.v4.identification, hdr.l3.v4.flags,
                hdr.l3.v4.fragOffset, hdr.l3.v4.ttl, hdr.l3.v4.protocol,
                hdr.l3.v4.srcAddr, hdr.l3.v4.dstAddr});
        hdr.l3.v4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.l3);
    }
}

PNA_NIC(SteerParser(), SteerControl(), SteerDeparser()) main;
