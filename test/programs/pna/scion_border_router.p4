// A SCION border router on the PNA NIC. SCION packets ride in UDP over an
// IPv4 underlay between routers; the path is carried in the packet as up to
// three info fields (one per segment) and a stack of hop fields. The router
// checks that the packet came in on the interface its current hop field
// names, checks the hop field's MAC (a keyed CRC here, the key set per
// interface by the controller), then moves the path one hop on and sends the
// packet to the next router, over one of several underlay links picked by an
// action selector, or to the local end host when the path ends here.
// Malformed and forged packets go to the CPU port's vport with a reason code.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<8>  SCION_PATH_TYPE = 1;
const PortId_t SLOW_PATH_PORT = (PortId_t) 32w62;

typedef bit<16> IfId_t;

enum bit<8> Reason {
    NONE = 0,
    WRONG_INGRESS = 1,
    BAD_MAC = 2,
    UNKNOWN_EGRESS = 3,
    NOT_SCION = 4,
    BAD_PATH = 5
}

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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header scion_common_t {
    bit<4>  version;
    bit<8>  trafficClass;
    bit<20> flowId;
    bit<8>  nextHdr;
    bit<8>  hdrLen;
    bit<16> payloadLen;
    bit<8>  pathType;
    bit<2>  dstType;
    bit<2>  dstLen;
    bit<2>  srcType;
    bit<2>  srcLen;
    bit<16> rsv;
}

// Addresses of the end hosts, IPv4 hosts only (dstLen and srcLen 0).
header scion_addr_t {
    bit<16> dstIsd;
    bit<48> dstAs;
    bit<16> srcIsd;
    bit<48> srcAs;
    bit<32> dstHost;
    bit<32> srcHost;
}

header path_meta_t {
    bit<2> currInf;
    bit<6> currHf;
    bit<6> rsv;
    bit<6> seg0Len;
    bit<6> seg1Len;
    bit<6> seg2Len;
}

header info_field_t {
    bit<6>  rsv0;
    bit<1>  peering;
    bit<1>  consDir;
    bit<8>  rsv1;
    bit<16> segId;
    bit<32> timestamp;
}

header hop_field_t {
    bit<6>  rsv;
    bit<1>  ingressAlert;
    bit<1>  egressAlert;
    bit<8>  expTime;
    bit<16> consIngress;
    bit<16> consEgress;
    bit<48> mac;
}

struct headers_t {
    ethernet_t      ethernet;
    ipv4_t          ipv4;
    udp_t           udp;
    scion_common_t  scion;
    scion_addr_t    addr;
    path_meta_t     meta;
    info_field_t[3] infos;
    hop_field_t[8]  hops;
}

struct metadata_t {
    bit<6>   hops_left;
    IfId_t   in_if;
    IfId_t   out_if;
    bit<32>  mac_key;
    bit<32>  expected_mac;
    bit<16>  seg_id;
    bool     cons_dir;
    Reason   reason;
}

// The path: meta header, then one info field per non-empty segment, then
// every hop field of the three segments.
parser ScionPathParser(packet_in pkt, inout headers_t hdr, inout metadata_t meta) {
    state start {
        pkt.extract(hdr.meta);
        meta.hops_left = hdr.meta.seg0Len + hdr.meta.seg1Len + hdr.meta.seg2Len;
        pkt.extract(hdr.infos.next);
        transition select(hdr.meta.seg1Len, hdr.meta.seg2Len) {
            (0, 0): parse_hop;
            (_, 0): one_more_info;
            default: two_more_infos;
        }
    }
    state two_more_infos {
        pkt.extract(hdr.infos.next);
        transition one_more_info;
    }
    state one_more_info {
        pkt.extract(hdr.infos.next);
        transition parse_hop;
    }
    state parse_hop {
        pkt.extract(hdr.hops.next);
        meta.hops_left = meta.hops_left - 1;
        transition select(meta.hops_left) {
            0: accept;
            default: parse_hop;
        }
    }
}

parser BrParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    ScionPathParser() path_parser;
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
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                hdr.ipv4.totalLen, hdr.ipv4.identification,
                hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        verify(ck.get() == 0, error.HeaderTooShort);
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol) {
            (5, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            30042 .. 30051: parse_scion;
            default: accept;
        }
    }
    state parse_scion {
        pkt.extract(hdr.scion);
        transition select(hdr.scion.pathType, hdr.scion.dstLen, hdr.scion.srcLen) {
            (SCION_PATH_TYPE, 0, 0): parse_addr;
            default: accept;
        }
    }
    state parse_addr {
        pkt.extract(hdr.addr);
        path_parser.apply(pkt, hdr, meta);
        transition accept;
    }
}

// Moves the path on by one hop: the next hop field, and the next info field
// when the current segment ends with this hop.
control AdvancePath(inout path_meta_t pm) {
    apply {
        bit<6> seg_end = pm.seg0Len;
        if (pm.currInf == 1) {
            seg_end = pm.seg0Len + pm.seg1Len;
        } else if (pm.currInf == 2) {
            seg_end = pm.seg0Len + pm.seg1Len + pm.seg2Len;
        }
        pm.currHf = pm.currHf + 1;
        if (pm.currHf == seg_end) {
            pm.currInf = pm.currInf + 1;
        }
    }
}

control BrControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) if_stats;
    Register<bit<32>, IfId_t>(65536) forged;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) mac_hash;
    ActionSelector(PNA_HashAlgorithm_t.CRC16, 256, 16) link_sel;
    AdvancePath() advance;

    action punt(Reason why) {
        meta.reason = why;
        send_to_port(SLOW_PATH_PORT);
        exit;
    }

    // Which SCION interface a port and underlay neighbour stand for.
    action ingress_if(IfId_t ifid, bit<32> key) {
        meta.in_if = ifid;
        meta.mac_key = key;
        if_stats.count();
    }
    action unknown_neighbour() {
        meta.reason = Reason.WRONG_INGRESS;
        if_stats.count();
    }
    table interfaces {
        key = {
            istd.input_port    : exact @name("port");
            hdr.ipv4.srcAddr   : ternary @name("neighbour");
        }
        actions = { ingress_if; unknown_neighbour; }
        const default_action = unknown_neighbour();
        pna_direct_counter = if_stats;
        size = 256;
    }

    action underlay(PortId_t port, bit<48> router_mac, bit<32> router_ip,
                    bit<32> local_ip) {
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = router_mac;
        hdr.ipv4.srcAddr = local_ip;
        hdr.ipv4.dstAddr = router_ip;
        hdr.ipv4.ttl = 64;
        hdr.udp.checksum = 0;
        send_to_port(port);
    }
    table egress_links {
        key = {
            meta.out_if            : exact @name("egress_if");
            hdr.scion.flowId       : selector;
            hdr.addr.srcHost       : selector;
        }
        actions = { underlay; }
        pna_implementation = link_sel;
        size = 1024;
    }

    action deliver(bit<48> host_mac, PortId_t port) {
        hdr.ethernet.dstAddr = host_mac;
        hdr.ipv4.dstAddr = hdr.addr.dstHost;
        hdr.udp.checksum = 0;
        send_to_port(port);
    }
    action transit() {}
    table local_as {
        key = {
            hdr.addr.dstIsd : exact @name("isd");
            hdr.addr.dstAs  : exact @name("as");
            meta.out_if     : exact @name("egress_if");
        }
        actions = { deliver; transit; }
        default_action = transit();
        size = 64;
    }

    apply {
        if (!hdr.meta.isValid() || istd.parser_error != error.NoError) {
            punt(Reason.NOT_SCION);
        }
        interfaces.apply();
        if (meta.reason != Reason.NONE) {
            punt(meta.reason);
        }

        // The current fields must be among those the parser found.
        bit<6> hf = hdr.meta.currHf;
        bit<2> inf = hdr.meta.currInf;
        if (hf >= hdr.meta.seg0Len + hdr.meta.seg1Len + hdr.meta.seg2Len ||
            inf == 3 || (inf == 2 && hdr.meta.seg2Len == 0) ||
            (inf == 1 && hdr.meta.seg1Len == 0)) {
            punt(Reason.BAD_PATH);
        }
        meta.cons_dir = hdr.infos[inf].consDir == 1;
        meta.seg_id = hdr.infos[inf].segId;
        IfId_t cons_in = hdr.hops[hf].consIngress;
        IfId_t cons_out = hdr.hops[hf].consEgress;
        bit<48> mac = hdr.hops[hf].mac;
        bit<8> exp_time = hdr.hops[hf].expTime;
        bit<32> ts = hdr.infos[inf].timestamp;

        // Against the construction direction the hop is walked backwards.
        IfId_t expect_in = cons_out;
        meta.out_if = cons_in;
        if (meta.cons_dir) {
            expect_in = cons_in;
            meta.out_if = cons_out;
        }
        if (expect_in != meta.in_if) {
            punt(Reason.WRONG_INGRESS);
        }

        meta.expected_mac = mac_hash.get_hash({meta.mac_key, meta.seg_id, ts,
                                               exp_time, cons_in, cons_out});
        if (meta.expected_mac != mac[31:0]) {
            bit<32> n = forged.read(meta.in_if);
            forged.write(meta.in_if, n + 1);
            punt(Reason.BAD_MAC);
        }

        // The segment id chains the hops: in the construction direction it
        // takes the MAC's top bits after the check.
        if (meta.cons_dir) {
            hdr.infos[inf].segId = meta.seg_id ^ mac[47:32];
        }
        advance.apply(hdr.meta);

        switch (local_as.apply().action_run) {
            deliver: {}
            transit: {
                if (!egress_links.apply().hit) {
                    punt(Reason.UNKNOWN_EGRESS);
                }
            }
        }
    }
}

control BrDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                hdr.ipv4.totalLen, hdr.ipv4.identification,
                hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.scion);
        pkt.emit(hdr.addr);
        pkt.emit(hdr.meta);
        pkt.emit(hdr.infos);
        pkt.emit(hdr.hops);
    }
}

PNA_NIC(BrParser(), BrControl(), BrDeparser()) main;
