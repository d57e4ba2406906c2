// Diameter front door: admits SCTP associations from known peers only, pins
// their verification tags and filters Diameter commands by application.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_QINQ = 0x88a8;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_SCTP = 132;
const bit<16> DIAMETER_PORT = 3868;
const bit<32> PPID_DIAMETER = 46;
const bit<8>  CHUNK_DATA = 0;
const PortId_t SERVER_PORT = (PortId_t) 32w0x100;
const PortId_t SINK_PORT   = (PortId_t) 32w0xfffffff0;
const PortId_t CPU_PORT    = (PortId_t) 32w0xfffffffd;

// Applications.
const bit<32> APP_BASE = 0;
const bit<32> APP_GX   = 16777238;
const bit<32> APP_S6A  = 16777251;

error { ChunkTooShort }

header ethernet_t {
    bit<48> dst;
    bit<48> src;
    bit<16> etherType;
}

header tag_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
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
    bit<32> src;
    bit<32> dst;
}

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> src;
    bit<128> dst;
}

header_union ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

header sctp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> verifTag;
    bit<32> checksum;
}

// A control chunk bundled before the data, kept whole.
header chunk_t {
    bit<8>       chunkType;
    bit<8>       flags;
    bit<16>      length;
    varbit<4096> body;
}

header data_chunk_t {
    bit<8>  chunkType;
    bit<8>  flags;
    bit<16> length;
    bit<32> tsn;
    bit<16> streamId;
    bit<16> streamSeq;
    bit<32> ppid;
}

header diameter_t {
    bit<8>  version;
    bit<24> length;
    bit<1>  request;
    bit<1>  proxiable;
    bit<1>  isError;
    bit<1>  retransmit;
    bit<4>  reserved;
    bit<24> code;
    bit<32> appId;
    bit<32> hopByHop;
    bit<32> endToEnd;
}

struct headers_t {
    ethernet_t   ethernet;
    tag_t        stag;
    tag_t        ctag;
    ip_t         ip;
    sctp_t       sctp;
    chunk_t[3]   chunks;
    data_chunk_t data;
    diameter_t   diameter;
}

struct metadata_t {
    bit<16> l3Proto;
    bit<8>  l4Proto;
    bit<128> peerAddr;   // the source address, an IPv4 one widened
}

parser FrontParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        meta.l3Proto = hdr.ethernet.etherType;
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_QINQ: parse_stag;
            ETHERTYPE_VLAN: parse_ctag;
            default: parse_l3;
        }
    }
    state parse_stag {
        pkt.extract(hdr.stag);
        meta.l3Proto = hdr.stag.etherType;
        transition select(hdr.stag.etherType) {
            ETHERTYPE_VLAN: parse_ctag;
            default: parse_l3;
        }
    }
    state parse_ctag {
        pkt.extract(hdr.ctag);
        meta.l3Proto = hdr.ctag.etherType;
        transition parse_l3;
    }
    // A peer on a provider tag alone is known by that tag: keep it where
    // a customer tag would be.
    state parse_l3 {
        if (hdr.stag.isValid() && !hdr.ctag.isValid()) {
            hdr.ctag = hdr.stag;
            hdr.stag.setInvalid();
        }
        transition select(meta.l3Proto) {
            ETHERTYPE_IPV4: parse_v4;
            ETHERTYPE_IPV6: parse_v6;
            default: accept;
        }
    }
    state parse_v4 {
        pkt.extract(hdr.ip.v4);
        meta.l4Proto = hdr.ip.v4.protocol;
        transition select(hdr.ip.v4.ihl, hdr.ip.v4.fragOffset, hdr.ip.v4.protocol) {
            (5, 0, PROTO_SCTP): parse_sctp;
            default: accept;
        }
    }
    state parse_v6 {
        pkt.extract(hdr.ip.v6);
        meta.l4Proto = hdr.ip.v6.nextHdr;
        transition select(hdr.ip.v6.nextHdr) {
            PROTO_SCTP: parse_sctp;
            default: accept;
        }
    }
    state parse_sctp {
        pkt.extract(hdr.sctp);
        transition next_chunk;
    }
    // Control chunks come before the data; each is padded to 4 bytes.
    state next_chunk {
        transition select(pkt.lookahead<bit<8>>()) {
            CHUNK_DATA: parse_data;
            default: parse_chunk;
        }
    }
    state parse_chunk {
        bit<16> len = pkt.lookahead<bit<32>>()[15:0];
        verify(len >= 4, error.ChunkTooShort);
        bit<16> padded = (len + 3) & 0xfffc;
        pkt.extract(hdr.chunks.next, (bit<32>) (padded - 4) << 3);
        transition next_chunk;
    }
    state parse_data {
        pkt.extract(hdr.data);
        transition select(hdr.data.ppid) {
            PPID_DIAMETER: parse_diameter;
            default: accept;
        }
    }
    state parse_diameter {
        pkt.extract(hdr.diameter);
        transition accept;
    }
}

// Pins an association to the first verification tag seen for it; says
// whether the packet carries that tag.
bool pin_tag(inout bit<32> pinned, in bit<32> tag) {
    if (pinned == 0) {
        pinned = tag;
    }
    return pinned == tag;
}

control FrontControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<12>>(4096) pinned_tags;
    Hash<bit<12>>(PNA_HashAlgorithm_t.CRC32) assoc_hash;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) command_hits;
    bool known = false;

    action peer() {
        known = true;
    }
    action stranger() {
        known = false;
    }
    table peers_v4 {
        key = {
            hdr.ctag.vid   : exact @name("vid");
            hdr.ip.v4.src  : lpm   @name("src");
        }
        actions = { peer; stranger; }
        const default_action = stranger();
        size = 512;
    }
    table peers_v6 {
        key = {
            hdr.ctag.vid   : exact @name("vid");
            hdr.ip.v6.src  : lpm   @name("src");
        }
        actions = { peer; stranger; }
        const default_action = stranger();
        size = 512;
    }

    action admit() { }
    action inspect() {
        send_to_port(CPU_PORT);
    }
    action deny() {
        send_to_port(SINK_PORT);
    }
    // Base protocol, Gx and S6a requests and answers; a proxiable base
    // request goes to the control plane.
    table commands {
        key = {
            hdr.diameter.appId   : ternary @name("app");
            hdr.diameter.code    : range   @name("code");
            hdr.diameter.request : ternary @name("request");
            hdr.diameter.proxiable : ternary @name("proxiable");
        }
        actions = { admit; inspect; deny; }
        const entries = {
            (APP_BASE, 257 .. 257, _, 0) : admit();
            (APP_BASE, 280 .. 282, _, 0) : admit();
            (APP_BASE, _, 1, 1)          : inspect();
            (APP_GX,   272 .. 272, _, _) : admit();
            (APP_S6A,  316 .. 324, _, _) : admit();
            (APP_S6A,  _, 0, _)          : inspect();
        }
        const default_action = deny();
        pna_direct_counter = command_hits;
    }

    apply {
        if (!hdr.sctp.isValid() || hdr.sctp.dstPort != DIAMETER_PORT) {
            return;
        }
        if (hdr.ip.v4.isValid()) {
            meta.peerAddr = (bit<128>) hdr.ip.v4.src;
            peers_v4.apply();
        } else {
            meta.peerAddr = hdr.ip.v6.src;
            peers_v6.apply();
        }
        if (!known) {
            // Not a peer: nothing of the packet is kept.
            hdr.ip.v4.setInvalid();
            hdr.ip.v6.setInvalid();
        }
        if (!hdr.ip.isValid()) {
            send_to_port(SINK_PORT);
            return;
        }
        // INIT chunks carry no tag yet.
        if (hdr.sctp.verifTag != 0) {
            bit<12> slot = assoc_hash.get_hash({ meta.peerAddr, hdr.sctp.srcPort, hdr.ctag.vid });
            bit<32> pinned = pinned_tags.read(slot);
            bool same = pin_tag(pinned, hdr.sctp.verifTag);
            pinned_tags.write(slot, pinned);
            if (!same) {
                send_to_port(CPU_PORT);
                return;
            }
        }
        send_to_port(SERVER_PORT);
        if (hdr.diameter.isValid()) {
            commands.apply();
        }
    }
}

control FrontDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.stag);
        pkt.emit(hdr.ctag);
        pkt.emit(hdr.ip);
        pkt.emit(hdr.sctp);
        pkt.emit(hdr.chunks);
        pkt.emit(hdr.data);
        pkt.emit(hdr.diameter);
    }
}

PNA_NIC(FrontParser(), FrontControl(), FrontDeparser()) main;
