// A UDP service demultiplexer in front of a QUIC server farm, on the PNA
// NIC. The parser peeks at the first eight bytes of each datagram and tells
// QUIC (long or short header form), WireGuard (a message type and three zero
// bytes), STUN (its magic cookie) and DNS apart, from masks, ranges and port
// tuples together. A QUIC long header is parsed through its version (the
// pairs of packet type and version that the servers accept are a value set
// of structs the controller fills) and its connection ids, both varbit, the
// destination id split so that its server id can be read. Connection ids
// route QUIC packets to the server that issued them; a client's Initial
// picks a server by a hash of its address (IPv4 addresses mapped into
// IPv6 form) and port. Version negotiation, unknown versions and stray
// short headers go to the control plane; the other services have ports of
// their own, picked by a rule table on the service and the port.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDP = 17;

const bit<16> PORT_DNS       = 53;
const bit<16> PORT_QUIC      = 443;
const bit<16> PORT_STUN      = 3478;
const bit<16> PORT_WIREGUARD = 51820;

const bit<32> STUN_COOKIE = 0x2112a442;
const bit<2>  QUIC_INITIAL = 0;

const PortId_t CPU_PORT = (PortId_t) 0xfffffffd;

// Buckets for Initial packets with no server yet.
const bit<16> INITIAL_BUCKETS = 64;

enum bit<4> service_t {
    OTHER      = 0,
    QUIC_LONG  = 1,
    QUIC_SHORT = 2,
    WIREGUARD  = 3,
    STUN       = 4,
    DNS        = 5
}

error {
    BadConnectionIdLength,
    ShortDatagram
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header quic_long_t {
    bit<1>  headerForm;
    bit<1>  fixedBit;
    bit<2>  pktType;
    bit<4>  typeBits;
    bit<32> version;
    bit<8>  dcidLen;
}

// The first four bytes of a destination id of four bytes or more: a
// configuration id, the id's own length, and the server id.
header cid_head_t {
    bit<3>  configId;
    bit<5>  cidLen;
    bit<24> serverId;
}

header cid_rest_t {
    varbit<160> bytes;
}

header quic_scid_t {
    bit<8>      scidLen;
    varbit<160> scid;
}

// Our servers issue destination ids of eight bytes.
header quic_short_t {
    bit<1>  headerForm;
    bit<1>  fixedBit;
    bit<1>  spin;
    bit<2>  reserved;
    bit<1>  keyPhase;
    bit<2>  pnLen;
    bit<3>  configId;
    bit<5>  cidLen;
    bit<24> serverId;
    bit<32> nonce;
}

header wireguard_t {
    bit<8>  msgType;
    bit<24> reserved;
    bit<32> senderIndex;
}

struct headers_t {
    ethernet_t   ethernet;
    ipv4_t       ipv4;
    ipv6_t       ipv6;
    udp_t        udp;
    quic_long_t  quic_long;
    cid_head_t   dcid_head;
    cid_rest_t   dcid_rest;
    quic_scid_t  scid;
    quic_short_t quic_short;
    wireguard_t  wireguard;
}

struct accepted_t {
    bit<2>  pktType;
    bit<32> version;
}

struct metadata_t {
    service_t service;
    bit<3>    configId;
    bit<24>   serverId;
    bool      hasServerId;
    bit<32>   addrFold;
    bit<16>   bucket;
    bit<8>    firstByte;
}

parser DemuxParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    value_set<accepted_t>(16) accepted_versions;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                          hdr.ipv4.protocol) {
            // The first fragment or a whole datagram, reserved flag clear.
            (5, 0b000 &&& 0b100, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.nextHdr) {
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        verify(hdr.udp.length >= (bit<16>) (hdr.udp.minSizeInBytes() + 8),
               error.ShortDatagram);
        transition classify;
    }

    // The first byte and the STUN cookie's place, with the ports.
    state classify {
        bit<64> peek = pkt.lookahead<bit<64>>();
        meta.firstByte = peek[63:56];
        transition select(hdr.udp.dstPort, peek[63:56], peek[55:32], peek[31:0]) {
            (PORT_DNS, _, _, _): dns;
            (_, 0x00 &&& 0xc0, _, STUN_COOKIE): stun;
            (PORT_WIREGUARD, 1 .. 4, 0, _): parse_wireguard;
            (PORT_QUIC, 0xc0 &&& 0xc0, _, _): parse_quic_long;
            (PORT_QUIC, 0x40 &&& 0xc0, _, _): parse_quic_short;
            default: accept;
        }
    }
    state dns {
        meta.service = service_t.DNS;
        transition accept;
    }
    state stun {
        meta.service = service_t.STUN;
        transition accept;
    }
    state parse_wireguard {
        pkt.extract(hdr.wireguard);
        meta.service = service_t.WIREGUARD;
        transition accept;
    }

    state parse_quic_long {
        pkt.extract(hdr.quic_long);
        meta.service = service_t.QUIC_LONG;
        verify(hdr.quic_long.dcidLen <= 20, error.BadConnectionIdLength);
        transition select(hdr.quic_long.pktType, hdr.quic_long.version) {
            (_, 0): accept;                 // version negotiation
            accepted_versions: parse_dcid;
            default: accept;
        }
    }
    state parse_dcid {
        transition select(hdr.quic_long.dcidLen) {
            0: parse_scid;
            1 .. 3: parse_dcid_short;
            default: parse_dcid_split;
        }
    }
    state parse_dcid_short {
        pkt.extract(hdr.dcid_rest, (bit<32>) hdr.quic_long.dcidLen * 8);
        transition parse_scid;
    }
    state parse_dcid_split {
        pkt.extract(hdr.dcid_head);
        pkt.extract(hdr.dcid_rest,
                    ((bit<32>) hdr.quic_long.dcidLen - hdr.dcid_head.minSizeInBytes()) << 3);
        meta.configId = hdr.dcid_head.configId;
        meta.serverId = hdr.dcid_head.serverId;
        meta.hasServerId = hdr.dcid_head.configId != 0b111;
        transition parse_scid;
    }
    state parse_scid {
        bit<8> len = pkt.lookahead<bit<8>>();
        verify(len <= 20, error.BadConnectionIdLength);
        pkt.extract(hdr.scid, (bit<32>) len * 8);
        transition accept;
    }
    state parse_quic_short {
        pkt.extract(hdr.quic_short);
        meta.service = service_t.QUIC_SHORT;
        meta.configId = hdr.quic_short.configId;
        meta.serverId = hdr.quic_short.serverId;
        meta.hasServerId = hdr.quic_short.configId != 0b111
                           && hdr.quic_short.cidLen == 7;
        transition accept;
    }
}

control DemuxControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) bucket_hash;

    action to_server(bit<48> serverMac, PortId_t port) {
        hdr.ethernet.dstAddr = serverMac;
        send_to_port(port);
    }
    action to_cpu() {
        send_to_port(CPU_PORT);
    }
    action drop() {
        drop_packet();
    }

    // Server ids of the current and the previous configuration.
    table servers {
        key = {
            meta.configId : exact @name("config");
            meta.serverId : exact @name("server");
        }
        actions = { to_server; to_cpu; }
        const default_action = to_cpu();
        size = 4096;
    }
    table initial_buckets {
        key = { meta.bucket : exact @name("bucket"); }
        actions = { to_server; to_cpu; }
        const default_action = to_cpu();
        size = 64;
    }

    // Other services: a port of their own, by service and port.
    action to_service(PortId_t port) {
        send_to_port(port);
    }
    table services {
        key = {
            meta.service    : exact   @name("service");
            hdr.udp.dstPort : range   @name("dport");
            meta.firstByte  : ternary @name("first");
        }
        actions = { to_service; to_cpu; drop; NoAction; }
        const entries = {
            (service_t.DNS, PORT_DNS .. PORT_DNS, _) : to_service((PortId_t) 5);
            (service_t.STUN, PORT_STUN .. PORT_STUN + 1, 0x00 &&& 0xfe) : to_service((PortId_t) 6);
            (service_t.STUN, 1024 .. 65535, _) : to_cpu();
            // Cookie replies never come from outside; the handshake goes to
            // the key server, data on.
            (service_t.WIREGUARD, _, 0x03 &&& 0xff) : drop();
            (service_t.WIREGUARD, _, 0x00 &&& 0xfc) : to_service((PortId_t) 7);
            (service_t.WIREGUARD, _, _) : to_service((PortId_t) 8);
        }
        const default_action = NoAction();
    }

    apply {
        if (!hdr.udp.isValid()) {
            return;
        }
        // IPv4 addresses in their IPv6-mapped form, folded to 32 bits.
        bit<128> src = hdr.ipv6.isValid() ? hdr.ipv6.srcAddr
                                          : 80w0 ++ 16w0xffff ++ hdr.ipv4.srcAddr;
        meta.addrFold = src[127:96] ^ src[95:64] ^ src[63:32] ^ src[31:0];

        if (meta.service == service_t.QUIC_LONG || meta.service == service_t.QUIC_SHORT) {
            bool initial = hdr.quic_long.isValid()
                           && hdr.quic_long.pktType == QUIC_INITIAL;
            if (hdr.quic_long.isValid() && !hdr.scid.isValid()) {
                // Version negotiation or a version no server speaks.
                to_cpu();
            } else if (meta.hasServerId && servers.apply().hit) {
                // Routed by the id the server issued.
            } else if (initial) {
                meta.bucket = bucket_hash.get_hash(16w0,
                    { meta.addrFold, hdr.udp.srcPort }, INITIAL_BUCKETS);
                initial_buckets.apply();
            } else {
                to_cpu();
            }
        } else {
            services.apply();
        }
    }
}

control DemuxDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.quic_long);
        pkt.emit(hdr.dcid_head);
        pkt.emit(hdr.dcid_rest);
        pkt.emit(hdr.scid);
        pkt.emit(hdr.quic_short);
        pkt.emit(hdr.wireguard);
    }
}

PNA_NIC(DemuxParser(), DemuxControl(), DemuxDeparser()) main;
