// The outbound half of an IPsec tunnel gateway with inline crypto. Packets
// from the host (IPv4 or IPv6, kept in one header union) are looked up in
// the security policy database: ordered rules on addresses, protocol and
// port ranges either bypass, discard or protect them with a security
// association. A protected packet gets an outer IPv4 header and an ESP
// header carrying the SA's SPI and the next sequence number from a
// register; the crypto engine behind the pipeline encrypts from the ESP
// payload on and appends the trailer and the ICV, whose length the outer
// header already counts. An SA whose sequence space is spent is not used
// again: its packets are copied to the key daemon instead, which rekeys.
// ESP arriving from the network goes to the decrypting host port.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_TCP  = 6;
const bit<8>  PROTO_UDP  = 17;
const bit<8>  PROTO_ESP  = 50;

const bit<16> ICV_BYTES = 16;
const bit<16> ESP_HDR_BYTES = 8;
const bit<16> IPV4_HDR_BYTES = 20;
const bit<16> IPV6_HDR_BYTES = 40;

const MirrorSlotId_t REKEY_SLOT = (MirrorSlotId_t) 2;
const MirrorSessionId_t KEY_DAEMON = (MirrorSessionId_t) 5;

#define SA_SLOTS 2048
typedef bit<11> SaSlot_t;

enum bit<8> PortRole_t {
    HOST    = 1,
    NETWORK = 2
}

enum bit<8> Verdict_t {
    BYPASS    = 0,
    PROTECT   = 1,
    DISCARD   = 2,
    EXHAUSTED = 3,
    INBOUND   = 4,
    NO_SA     = 5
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

header_union ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

header esp_t {
    bit<32> spi;
    bit<32> seqNo;
}

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     outer;
    esp_t      esp;
    ip_t       inner;
    ports_t    l4;
}

struct metadata_t {
    PortRole_t           role;
    SecurityAssocId_t    sa;
    bit<8>               proto;
    bit<16>              innerLen;
    bit<6>               dscp;
    bit<2>               ecn;
    bit<128>             src;
    bit<128>             dst;
}

parser EncapParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.inner.v4);
        meta.proto = hdr.inner.v4.protocol;
        meta.innerLen = hdr.inner.v4.totalLen;
        meta.dscp = hdr.inner.v4.dscp;
        meta.ecn = hdr.inner.v4.ecn;
        meta.src = (bit<128>)hdr.inner.v4.srcAddr;
        meta.dst = (bit<128>)hdr.inner.v4.dstAddr;
        transition select(hdr.inner.v4.fragOffset, hdr.inner.v4.protocol) {
            (0, PROTO_TCP): parse_ports;
            (0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.inner.v6);
        meta.proto = hdr.inner.v6.nextHdr;
        meta.innerLen = hdr.inner.v6.payloadLen + IPV6_HDR_BYTES;
        meta.dscp = hdr.inner.v6.dscp;
        meta.ecn = hdr.inner.v6.ecn;
        meta.src = hdr.inner.v6.srcAddr;
        meta.dst = hdr.inner.v6.dstAddr;
        transition select(hdr.inner.v6.nextHdr) {
            PROTO_TCP: parse_ports;
            PROTO_UDP: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.l4);
        transition accept;
    }
}

// The bytes the crypto engine appends: padding to a multiple of four with
// the two trailer bytes, then the ICV.
bit<16> esp_tail(in bit<16> payload) {
    bit<16> pad = (4 - ((payload + 2) & 3)) & 3;
    return pad + 2 + ICV_BYTES;
}

control EncapControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, Verdict_t>(8, PNA_CounterType_t.PACKETS_AND_BYTES) verdicts;
    Register<bit<32>, SaSlot_t>(SA_SLOTS) next_seq;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) sa_traffic;

    action role_of(PortRole_t role) {
        meta.role = role;
    }
    table port_role {
        key = { istd.input_port : exact @name("port"); }
        actions = { role_of; }
        const default_action = role_of(PortRole_t.NETWORK);
        size = 64;
    }

    // --- Security policy database ----------------------------------------
    action bypass() {}
    action discard() {}
    action protect(SecurityAssocId_t sa) {
        meta.sa = sa;
    }
    table spd {
        key = {
            meta.src        : ternary @name("src");
            meta.dst        : ternary @name("dst");
            meta.proto      : ternary @name("proto");
            hdr.l4.srcPort  : range @name("sport");
            hdr.l4.dstPort  : range @name("dport");
        }
        actions = { bypass; discard; protect; }
        const default_action = discard();
        size = 4096;
    }

    // --- Security associations --------------------------------------------
    action tunnel(bit<32> spi, bit<32> local, bit<32> peer, bit<48> router,
                  PortId_t port) {
        sa_traffic.count();
        hdr.outer.setValid();
        hdr.outer.version = 4;
        hdr.outer.ihl = 5;
        hdr.outer.dscp = meta.dscp;
        hdr.outer.ecn = meta.ecn;
        hdr.outer.totalLen = IPV4_HDR_BYTES + ESP_HDR_BYTES + meta.innerLen
                             + esp_tail(meta.innerLen);
        hdr.outer.identification = 0;
        hdr.outer.flags = 0b010;
        hdr.outer.fragOffset = 0;
        hdr.outer.ttl = 64;
        hdr.outer.protocol = PROTO_ESP;
        hdr.outer.srcAddr = local;
        hdr.outer.dstAddr = peer;
        hdr.esp.setValid();
        hdr.esp.spi = spi;
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = router;
        hdr.ethernet.etherType = ETHERTYPE_IPV4;
        send_to_port(port);
    }
    action no_sa() {
        sa_traffic.count();
    }
    table sad {
        key = { meta.sa : exact @name("sa"); }
        actions = { tunnel; no_sa; }
        const default_action = no_sa();
        pna_direct_counter = sa_traffic;
        size = SA_SLOTS;
    }

    action to_decrypt(PortId_t port) {
        send_to_port(port);
    }
    table inbound {
        key = {
            hdr.inner.v4.dstAddr : exact @name("dst");
            hdr.inner.v4.protocol : exact @name("proto");
        }
        actions = { to_decrypt; NoAction; }
        const default_action = NoAction();
        size = 256;
    }

    apply {
        port_role.apply();
        if (!hdr.inner.v4.isValid() && !hdr.inner.v6.isValid()) {
            return;
        }
        if (meta.role == PortRole_t.NETWORK) {
            if (hdr.inner.v4.isValid() && hdr.inner.v4.protocol == PROTO_ESP) {
                if (inbound.apply().hit) {
                    verdicts.count(Verdict_t.INBOUND);
                }
            }
            return;
        }
        switch (spd.apply().action_run) {
            bypass: {
                verdicts.count(Verdict_t.BYPASS);
                return;
            }
            discard: {
                verdicts.count(Verdict_t.DISCARD);
                drop_packet();
                return;
            }
            protect: {}
        }
        SaSlot_t slot = ((bit<32>)meta.sa)[10:0];
        bit<32> seq = next_seq.read(slot);
        if (seq == 0xffffffff) {
            // Sequence numbers never wrap within one SA.
            verdicts.count(Verdict_t.EXHAUSTED);
            mirror_packet(REKEY_SLOT, KEY_DAEMON);
            drop_packet();
            return;
        }
        if (sad.apply().hit) {
            next_seq.write(slot, seq + 1);
            hdr.esp.seqNo = seq + 1;
            verdicts.count(Verdict_t.PROTECT);
        } else {
            verdicts.count(Verdict_t.NO_SA);
            drop_packet();
        }
    }
}

control EncapDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() outer_sum;

    apply {
        // An outer header that was not added is not emitted: its sum does
        // not matter.
        outer_sum.clear();
        outer_sum.add({hdr.outer.version, hdr.outer.ihl, hdr.outer.dscp,
                       hdr.outer.ecn, hdr.outer.totalLen,
                       hdr.outer.identification, hdr.outer.flags,
                       hdr.outer.fragOffset, hdr.outer.ttl,
                       hdr.outer.protocol, hdr.outer.srcAddr,
                       hdr.outer.dstAddr});
        hdr.outer.hdrChecksum = outer_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer);
        pkt.emit(hdr.esp);
        pkt.emit(hdr.inner);
        pkt.emit(hdr.l4);
    }
}

PNA_NIC(EncapParser(), EncapControl(), EncapDeparser()) main;
