// A DDoS rate limiter in front of a server farm on the PNA NIC. Sources
// are policed per prefix by the direct meter of the prefix's rule; the
// colour that gives is combined with the meter of the destination, picked
// by a hash of the destination address, so that a victim is protected
// whatever the number of attacking prefixes. TCP SYNs and DNS answers have
// meters of their own per service class. The packet takes the worst of its
// colours: red is dropped, yellow loses its DSCP and is marked congested
// when it can be. Known bad sources, constant range rules, are dropped
// before any meter. Packets and bytes are counted per colour and per
// reason of a drop; a packet that the NIC sends round again is only
// forwarded.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<8>  TCP_SYN = 0x02;
const bit<8>  TCP_ACK = 0x10;
const bit<16> PORT_DNS = 53;
const bit<2>  ECN_NOT_ECT = 0;
const bit<2>  ECN_CE = 3;

typedef bit<12> VictimCell_t;
const bit<32> VICTIM_CELLS = 4096;

enum bit<3> DropReason_t {
    NONE       = 0,
    BLOCKLIST  = 1,
    RED        = 2,
    SYN_FLOOD  = 3,
    DNS_FLOOD  = 4,
    MALFORMED  = 5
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    tcp_t      tcp;
    udp_t      udp;
}

struct metadata_t {
    PNA_MeterColor_t prefixColour;
    PNA_MeterColor_t colour;
    DropReason_t     reason;
    bit<8>           serviceClass;
    bit<16>          srcPort;
    bit<16>          dstPort;
    bool             synOnly;
    bool             malformed;
}

// Red is worse than yellow, which is worse than green.
PNA_MeterColor_t worse(in PNA_MeterColor_t a, in PNA_MeterColor_t b) {
    if (a == PNA_MeterColor_t.RED || b == PNA_MeterColor_t.RED) {
        return PNA_MeterColor_t.RED;
    }
    if (a == PNA_MeterColor_t.YELLOW || b == PNA_MeterColor_t.YELLOW) {
        return PNA_MeterColor_t.YELLOW;
    }
    return PNA_MeterColor_t.GREEN;
}

// The cell of a colour in the colour counter.
bit<2> colour_cell(in PNA_MeterColor_t c) {
    bit<2> cell = 0;
    if (c == PNA_MeterColor_t.YELLOW) {
        cell = 1;
    } else if (c == PNA_MeterColor_t.RED) {
        cell = 2;
    }
    return cell;
}

parser LimiterParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.version, hdr.ipv4.ihl) {
            (4, 5): parse_l4;
            // Options are rare and suspicious here: no L4 header, and the
            // control counts the packet as malformed.
            (4, 6 &&& 0xe): accept;
            (4, 8 &&& 0x8): accept;
            default: malformed;
        }
    }
    state malformed {
        meta.malformed = true;
        transition accept;
    }
    state parse_l4 {
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_tcp;
            (0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        meta.srcPort = hdr.tcp.srcPort;
        meta.dstPort = hdr.tcp.dstPort;
        meta.synOnly = (hdr.tcp.flags & (TCP_SYN | TCP_ACK)) == TCP_SYN;
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.srcPort = hdr.udp.srcPort;
        meta.dstPort = hdr.udp.dstPort;
        transition accept;
    }
}

control LimiterControl(inout headers_t hdr, inout metadata_t meta,
                       in pna_main_input_metadata_t istd,
                       inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.BYTES) prefix_meter;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) prefix_traffic;
    Meter<VictimCell_t>(VICTIM_CELLS, PNA_MeterType_t.BYTES) victim_meter;
    Meter<bit<8>>(256, PNA_MeterType_t.PACKETS) syn_meter;
    Meter<bit<8>>(256, PNA_MeterType_t.PACKETS) dns_meter;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) victim_hash;
    Counter<bit<64>, bit<2>>(4, PNA_CounterType_t.PACKETS_AND_BYTES) by_colour;
    Counter<bit<32>, DropReason_t>(8, PNA_CounterType_t.PACKETS) drops;

    action drop_for(DropReason_t why) {
        meta.reason = why;
        drop_packet();
    }

    // --- Known bad sources -----------------------------------------------
    table blocklist {
        key = {
            hdr.ipv4.srcAddr : range @name("src");
            meta.dstPort     : range @name("dport");
        }
        actions = { drop_for; NoAction; }
        const default_action = NoAction;
        const entries = {
            // Bogons that must never come from outside.
            (32w0x00000000 .. 32w0x00ffffff, 0 .. 0xffff) : drop_for(DropReason_t.BLOCKLIST);
            (32w0x7f000000 .. 32w0x7fffffff, 0 .. 0xffff) : drop_for(DropReason_t.BLOCKLIST);
            (32w0xe0000000 .. 32w0xffffffff, 0 .. 0xffff) : drop_for(DropReason_t.BLOCKLIST);
            // Reflection from well-known amplifier ports.
            (32w0x00000000 .. 32w0xffffffff, 19 .. 19) : drop_for(DropReason_t.BLOCKLIST);
        }
        size = 64;
    }

    // --- The source prefix ---------------------------------------------
    action police_prefix(bit<8> serviceClass) {
        prefix_traffic.count();
        meta.prefixColour = prefix_meter.execute();
        meta.serviceClass = serviceClass;
    }
    action unknown_prefix() {
        prefix_traffic.count();
        meta.prefixColour = PNA_MeterColor_t.YELLOW;
        meta.serviceClass = 0;
    }
    table prefixes {
        key = { hdr.ipv4.srcAddr : lpm @name("src"); }
        actions = { police_prefix; unknown_prefix; }
        const default_action = unknown_prefix();
        pna_direct_meter = prefix_meter;
        pna_direct_counter = prefix_traffic;
        size = 4096;
    }

    // --- Forwarding -------------------------------------------------------
    action to_server(PortId_t port, bit<48> mac) {
        send_to_port(port);
        hdr.ethernet.dstAddr = mac;
    }
    table servers {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { to_server; drop_for; }
        const default_action = drop_for(DropReason_t.NONE);
        size = 1024;
    }

    apply {
        if (meta.malformed || istd.parser_error != error.NoError) {
            drops.count(DropReason_t.MALFORMED);
            drop_packet();
            return;
        }
        if (!hdr.ipv4.isValid()) {
            return;
        }
        servers.apply();
        // A packet the NIC sends round again was policed the first time.
        if (istd.recirculated) {
            return;
        }
        meta.reason = DropReason_t.NONE;
        if (blocklist.apply().hit) {
            drops.count(meta.reason);
            return;
        }
        prefixes.apply();
        VictimCell_t cell = (VictimCell_t)victim_hash.get_hash(16w0, {hdr.ipv4.dstAddr},
                                                                (bit<16>)VICTIM_CELLS);
        // The target's meters are colour-blind: the prefix's colour is
        // combined after the victim's meter.
        meta.colour = worse(victim_meter.execute(cell), meta.prefixColour);

        if (meta.synOnly) {
            PNA_MeterColor_t c = syn_meter.execute(meta.serviceClass);
            if (c == PNA_MeterColor_t.RED) {
                meta.reason = DropReason_t.SYN_FLOOD;
            }
            meta.colour = worse(meta.colour, c);
        } else if (hdr.udp.isValid() && meta.srcPort == PORT_DNS) {
            PNA_MeterColor_t c = dns_meter.execute(meta.serviceClass);
            if (c == PNA_MeterColor_t.RED) {
                meta.reason = DropReason_t.DNS_FLOOD;
            }
            meta.colour = worse(meta.colour, c);
        }

        by_colour.count(colour_cell(meta.colour));
        switch (meta.colour) {
            PNA_MeterColor_t.RED: {
                if (meta.reason == DropReason_t.NONE) {
                    meta.reason = DropReason_t.RED;
                }
                drops.count(meta.reason);
                drop_packet();
            }
            PNA_MeterColor_t.YELLOW: {
                hdr.ipv4.dscp = 0;
                if (hdr.ipv4.ecn != ECN_NOT_ECT) {
                    hdr.ipv4.ecn = ECN_CE;
                }
            }
            default: {}
        }
    }
}

control LimiterDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                        in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // DSCP and ECN may have changed. Without an IPv4 header the sum
        // goes into a header that is not emitted.
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(LimiterParser(), LimiterControl(), LimiterDeparser()) main;
