// A LISP tunnel router (ingress and egress) on the PNA NIC. Packets from
// the host's EID space, IPv4 or IPv6, look their destination up in the
// map cache of their instance; a hit picks one of the destination site's
// locators through an action selector (the hash of the inner flow, so a
// flow stays on one locator) and the packet is encapsulated in IPv4 and
// UDP to the locator, behind a LISP header with a random nonce and the
// instance id. A miss sends the packet to the host's map resolver client
// with a mark in its DSCP. From the network, LISP data packets to one of
// our locators are decapsulated when their instance id is known, and their
// inner packet is delivered to the VRF of that instance.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDP = 17;
const bit<16> LISP_DATA_PORT = 4341;
const bit<4>  IP_V4 = 4;
const bit<4>  IP_V6 = 6;

const PortId_t HOST_PORT = (PortId_t) 32w0;
const bit<6>   DSCP_MAP_REQUEST = 0x3f;

typedef bit<24> InstanceId_t;
typedef bit<8>  Vrf_t;

// Outer IPv4 (20), UDP (8) and LISP (8).
const bit<16> ENCAP_LEN = 36;

enum bit<2> Path_t {
    ENCAPSULATED = 0,
    DECAPSULATED = 1,
    MAP_MISS     = 2,
    NATIVE       = 3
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

header ipv6_t {
    bit<4>   version;
    bit<6>   dscp;
    bit<2>   ecn;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header lisp_t {
    bit<1>  nonce_present;
    bit<1>  lsb_present;
    bit<1>  echo_nonce;
    bit<1>  map_version;
    bit<1>  instance_present;
    bit<3>  flags;
    bit<24> nonce;
    InstanceId_t instance;
    bit<8>  lsbs;
}

header_union inner_ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     outer_ipv4;
    udp_t      outer_udp;
    lisp_t     lisp;
    inner_ip_t ip;
}

struct eid_t {
    bit<128> src;
    bit<128> dst;
    bit<8>   proto;
    bit<20>  label;
}

struct metadata_t {
    InstanceId_t instance;
    Vrf_t        vrf;
    eid_t        eid;
    bit<16>      innerLen;
    bool         fromNet;
    Path_t       path;
}

// The inner packet after Ethernet or after the LISP header: the first
// nibble says which IP it is.
parser InnerIp(packet_in pkt, out inner_ip_t ip, inout metadata_t meta) {
    state start {
        transition select(pkt.lookahead<bit<4>>()) {
            IP_V4: v4;
            IP_V6: v6;
            default: accept;
        }
    }
    state v4 {
        pkt.extract(ip.v4);
        meta.eid.src = (bit<128>)ip.v4.srcAddr;
        meta.eid.dst = (bit<128>)ip.v4.dstAddr;
        meta.eid.proto = ip.v4.protocol;
        meta.innerLen = ip.v4.totalLen;
        transition accept;
    }
    state v6 {
        pkt.extract(ip.v6);
        meta.eid.src = ip.v6.srcAddr;
        meta.eid.dst = ip.v6.dstAddr;
        meta.eid.proto = ip.v6.nextHdr;
        meta.eid.label = ip.v6.flowLabel;
        meta.innerLen = ip.v6.payloadLen + 40;
        transition accept;
    }
}

parser XtrParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    InnerIp() inner;
    value_set<bit<32>>(8) uplinks;

    state start {
        meta.fromNet = false;
        transition select((bit<32>)istd.input_port) {
            uplinks: network_side;
            default: ethernet;
        }
    }
    state network_side {
        meta.fromNet = true;
        transition ethernet;
    }
    state ethernet {
        pkt.extract(hdr.ethernet);
        transition select(meta.fromNet, hdr.ethernet.etherType) {
            (true, ETHERTYPE_IPV4): outer_or_native;
            (false, ETHERTYPE_IPV4): parse_inner;
            (false, ETHERTYPE_IPV6): parse_inner;
            default: accept;
        }
    }
    // From the network, IPv4 with UDP to the LISP data port is an outer
    // header; anything else is native traffic, parsed as the inner packet.
    state outer_or_native {
        ipv4_t probe = pkt.lookahead<ipv4_t>();
        transition select(probe.ihl, probe.fragOffset, probe.protocol) {
            (5, 0, PROTO_UDP): maybe_lisp;
            default: parse_inner;
        }
    }
    state maybe_lisp {
        bit<224> ip_and_udp = pkt.lookahead<bit<224>>();
        transition select(ip_and_udp[47:32]) {
            LISP_DATA_PORT: parse_lisp;
            default: parse_inner;
        }
    }
    state parse_lisp {
        pkt.extract(hdr.outer_ipv4);
        pkt.extract(hdr.outer_udp);
        pkt.extract(hdr.lisp);
        transition parse_inner;
    }
    state parse_inner {
        inner.apply(pkt, hdr.ip, meta);
        transition accept;
    }
}

control XtrControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Random<bit<24>>(1, 0xffffff) nonces;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) entropy;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 4096, 16) locator_sets;
    Counter<bit<64>, Path_t>(4, PNA_CounterType_t.PACKETS_AND_BYTES) paths;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) cache_hits;

    // --- Which instance the host's port belongs to, or which VRF a known
    // instance id is delivered to -----------------------------------------
    action host_instance(InstanceId_t instance, Vrf_t vrf) {
        meta.instance = instance;
        meta.vrf = vrf;
    }
    table host_ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { host_instance; }
        const default_action = host_instance(0, 0);
        size = 256;
    }

    action instance_vrf(Vrf_t vrf) {
        meta.vrf = vrf;
    }
    table instances {
        key = {
            hdr.lisp.instance     : exact @name("iid");
            hdr.outer_ipv4.dstAddr : exact @name("rloc");
        }
        actions = { instance_vrf; NoAction; }
        default_action = NoAction();
        size = 1024;
    }

    // --- The map cache ---------------------------------------------------------
    action encapsulate(bit<32> my_rloc, bit<32> rloc, bit<48> next_hop_mac,
                       bit<48> my_mac, PortId_t port) {
        cache_hits.count();
        hdr.outer_ipv4.setValid();
        hdr.outer_ipv4 = { 4, 5, 0, 0, meta.innerLen + ENCAP_LEN, 0, 2, 0, 64,
                           PROTO_UDP, 0, my_rloc, rloc };
        hdr.outer_udp.setValid();
        hdr.outer_udp.srcPort = entropy.get_hash(16w0xc000,
            { meta.eid.src, meta.eid.dst, meta.eid.proto, meta.eid.label },
            16w0x4000);
        hdr.outer_udp.dstPort = LISP_DATA_PORT;
        hdr.outer_udp.length = meta.innerLen + 16;
        hdr.outer_udp.checksum = 0;
        hdr.lisp.setValid();
        hdr.lisp.nonce_present = 1;
        hdr.lisp.lsb_present = 0;
        hdr.lisp.echo_nonce = 0;
        hdr.lisp.map_version = 0;
        hdr.lisp.instance_present = 1;
        hdr.lisp.flags = 0;
        hdr.lisp.nonce = nonces.read();
        hdr.lisp.instance = meta.instance;
        hdr.lisp.lsbs = 0;
        hdr.ethernet.dstAddr = next_hop_mac;
        hdr.ethernet.srcAddr = my_mac;
        hdr.ethernet.etherType = ETHERTYPE_IPV4;
        send_to_port(port);
        meta.path = Path_t.ENCAPSULATED;
    }
    // Negative map reply: the prefix is not in LISP, so it goes natively.
    action native_forward(PortId_t port) {
        cache_hits.count();
        send_to_port(port);
        meta.path = Path_t.NATIVE;
    }
    action map_miss() {
        cache_hits.count();
        meta.path = Path_t.MAP_MISS;
    }
    table map_cache {
        key = {
            meta.instance  : exact @name("iid");
            meta.eid.dst   : lpm @name("eid");
            meta.eid.src   : selector;
            meta.eid.dst   : selector;
            meta.eid.proto : selector;
            meta.eid.label : selector;
        }
        actions = { encapsulate; native_forward; map_miss; }
        pna_implementation = locator_sets;
        pna_direct_counter = cache_hits;
        size = 65536;
    }

    // --- Delivery of decapsulated packets --------------------------------------
    action deliver(PortId_t port, bit<48> dmac) {
        hdr.ethernet.dstAddr = dmac;
        send_to_port(port);
    }
    table vrf_routes {
        key = {
            meta.vrf     : exact @name("vrf");
            meta.eid.dst : lpm @name("dst");
        }
        actions = { deliver; NoAction; }
        const default_action = NoAction();
        size = 8192;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            drop_packet();
            return;
        }
        if (meta.fromNet) {
            send_to_port(HOST_PORT);
            if (!hdr.lisp.isValid() || hdr.lisp.instance_present == 0) {
                meta.path = Path_t.NATIVE;
            } else if (instances.apply().hit) {
                meta.path = Path_t.DECAPSULATED;
                hdr.outer_ipv4.setInvalid();
                hdr.outer_udp.setInvalid();
                hdr.lisp.setInvalid();
                hdr.ethernet.etherType =
                    hdr.ip.v6.isValid() ? ETHERTYPE_IPV6 : ETHERTYPE_IPV4;
                vrf_routes.apply();
            } else {
                // Not one of our locators, or an instance we do not serve.
                meta.path = Path_t.NATIVE;
            }
        } else {
            host_ports.apply();
            // A selector table has no default action of its own: a miss
            // leaves the path as set here.
            meta.path = Path_t.MAP_MISS;
            map_cache.apply();
            if (meta.path == Path_t.MAP_MISS) {
                // The map resolver client on the host asks for the mapping
                // and keeps the packet until it has it.
                if (hdr.ip.v4.isValid()) {
                    hdr.ip.v4.dscp = DSCP_MAP_REQUEST;
                } else {
                    hdr.ip.v6.dscp = DSCP_MAP_REQUEST;
                }
                send_to_port(HOST_PORT);
            }
        }
        paths.count(meta.path);
    }
}

control XtrDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // An encapsulation needs the outer sum; otherwise it lands in a
        // header that is not emitted, or is the sum the header carries.
        ck.clear();
        ck.add({hdr.outer_ipv4.version, hdr.outer_ipv4.ihl,
                hdr.outer_ipv4.dscp, hdr.outer_ipv4.ecn,
                hdr.outer_ipv4.totalLen, hdr.outer_ipv4.identification,
                hdr.outer_ipv4.flags, hdr.outer_ipv4.fragOffset,
                hdr.outer_ipv4.ttl, hdr.outer_ipv4.protocol,
                hdr.outer_ipv4.srcAddr, hdr.outer_ipv4.dstAddr});
        hdr.outer_ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer_ipv4);
        pkt.emit(hdr.outer_udp);
        pkt.emit(hdr.lisp);
        pkt.emit(hdr.ip);
    }
}

PNA_NIC(XtrParser(), XtrControl(), XtrDeparser()) main;
