// A host firewall offloaded to the NIC, written once for both directions.
// Whether a packet goes from the host to the network or back is known from
// its input port; from then on the rules speak of the local and the remote
// end, and SelectByDirection picks which header field is which. A rule
// table of ternary addresses, port ranges and priorities decides; without a
// matching rule the direction's policy does (outbound open, inbound closed
// except for TCP segments of established connections and answers to the
// host's DNS questions). Fragments other than the first cannot be judged by
// their ports and follow their own fixed rules. Denied packets are mirrored
// to the logging session; a sampled share of the allowed ones goes to the
// flow collector, each direction at its own rate from a random draw.
// Packets are counted per direction and verdict.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_ICMP = 1;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

const bit<8> TCP_SYN = 0x02;
const bit<8> TCP_RST = 0x04;
const bit<8> TCP_ACK = 0x10;

const MirrorSlotId_t LOG_SLOT = (MirrorSlotId_t) 8w1;
const MirrorSlotId_t SAMPLE_SLOT = (MirrorSlotId_t) 8w2;
const MirrorSessionId_t LOG_SESSION = (MirrorSessionId_t) 16w10;
const MirrorSessionId_t COLLECTOR_SESSION = (MirrorSessionId_t) 16w11;

enum bit<1> Direction_t {
    TO_NET  = 0,
    TO_HOST = 1
}

enum bit<2> Verdict_t {
    ALLOW  = 0,
    DENY   = 1,
    REJECT = 2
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
    bit<1>  reserved;
    bit<1>  dontFragment;
    bit<1>  moreFragments;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

// The first four bytes of TCP and UDP are the ports.
header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

header tcp_rest_t {
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  reserved;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

header icmp_t {
    bit<8>  type;
    bit<8>  code;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ports_t    ports;
    tcp_rest_t tcp;
    icmp_t     icmp;
}

struct ends_t {
    bit<32> addr;
    bit<16> port;
}

struct metadata_t {
    Direction_t dir;
    bool        fromNet;
    ends_t      local;
    ends_t      remote;
    bit<8>      tcpFlags;
    bool        laterFragment;
    Verdict_t   verdict;
    bit<16>     sampleRate;
}

parser L4Parser(packet_in pkt, out ports_t ports, out tcp_rest_t tcp, out icmp_t icmp,
                in bit<8> proto) {
    state start {
        transition select(proto) {
            PROTO_TCP: parse_tcp;
            PROTO_UDP: parse_udp;
            PROTO_ICMP: parse_icmp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(ports);
        pkt.extract(tcp);
        transition accept;
    }
    state parse_udp {
        pkt.extract(ports);
        pkt.advance(32);
        transition accept;
    }
    state parse_icmp {
        pkt.extract(icmp);
        transition accept;
    }
}

parser FwParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    L4Parser() l4;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        meta.laterFragment = hdr.ipv4.fragOffset != 0;
        transition select(hdr.ipv4.fragOffset) {
            0: l4_headers;
            default: accept;
        }
    }
    state l4_headers {
        l4.apply(pkt, hdr.ports, hdr.tcp, hdr.icmp, hdr.ipv4.protocol);
        transition accept;
    }
}

control FwControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<3>>(8, PNA_CounterType_t.PACKETS_AND_BYTES) verdicts;
    Random<bit<16>>(0, 16w0xffff) draw;

    action host_side() {
        meta.dir = Direction_t.TO_NET;
        meta.fromNet = false;
    }
    action net_side() {
        meta.dir = Direction_t.TO_HOST;
        meta.fromNet = true;
    }
    table port_side {
        key = { istd.input_port : exact @name("port"); }
        actions = { host_side; net_side; }
        const default_action = net_side();
        size = 64;
    }

    action set_verdict(Verdict_t verdict) {
        meta.verdict = verdict;
    }
    table rules {
        key = {
            meta.dir          : exact @name("direction");
            hdr.ipv4.protocol : ternary @name("proto");
            meta.local.addr   : ternary @name("local_addr");
            meta.remote.addr  : ternary @name("remote_addr");
            meta.local.port   : range @name("local_port");
            meta.remote.port  : range @name("remote_port");
        }
        actions = { set_verdict; NoAction; }
        const default_action = NoAction();
        size = 1024;
    }

    // What happens without a rule; the entry of the highest priority wins.
    table policy {
        key = {
            meta.dir          : exact @name("direction");
            hdr.ipv4.protocol : ternary @name("proto");
            meta.tcpFlags     : ternary @name("flags");
            meta.remote.port  : range @name("remote_port");
        }
        actions = { set_verdict; }
        const default_action = set_verdict(Verdict_t.DENY);
        entries = {
            priority = 100: (Direction_t.TO_NET, _, _, 0 .. 65535) : set_verdict(Verdict_t.ALLOW);
            // A reset is never answered with a reset.
            priority = 90: (Direction_t.TO_HOST, PROTO_TCP, TCP_RST &&& TCP_RST, 0 .. 65535) :
                set_verdict(Verdict_t.DENY);
            priority = 80: (Direction_t.TO_HOST, PROTO_TCP, TCP_ACK &&& TCP_ACK, 0 .. 65535) :
                set_verdict(Verdict_t.ALLOW);
            priority = 70: (Direction_t.TO_HOST, PROTO_TCP, TCP_SYN &&& (TCP_SYN | TCP_ACK), 0 .. 65535) :
                set_verdict(Verdict_t.REJECT);
            priority = 60: (Direction_t.TO_HOST, PROTO_UDP, _, 53 .. 53) : set_verdict(Verdict_t.ALLOW);
            priority = 50: (Direction_t.TO_HOST, PROTO_ICMP, _, 0 .. 65535) : set_verdict(Verdict_t.ALLOW);
        }
        size = 16;
    }

    // Later fragments: only towards the network, and never tiny ones that
    // could overlap a TCP header.
    table fragments {
        key = {
            meta.dir                : exact @name("direction");
            hdr.ipv4.fragOffset     : range @name("offset");
        }
        actions = { set_verdict; }
        const default_action = set_verdict(Verdict_t.DENY);
        const entries = {
            (Direction_t.TO_NET, 0 .. 2) : set_verdict(Verdict_t.DENY);
            (Direction_t.TO_NET, 3 .. 8191) : set_verdict(Verdict_t.ALLOW);
        }
        size = 4;
    }

    action set_sample_rate(bit<16> rate) {
        meta.sampleRate = rate;
    }
    table sampling {
        key = { meta.dir : exact @name("direction"); }
        actions = { set_sample_rate; }
        const default_action = set_sample_rate(0);
        size = 2;
    }

    action forward(PortId_t port) {
        send_to_port(port);
    }
    table egress {
        key = {
            meta.dir             : exact @name("direction");
            hdr.ethernet.dstAddr : exact @name("dmac");
        }
        actions = { forward; NoAction; }
        const default_action = NoAction();
        size = 512;
    }

    apply {
        port_side.apply();
        // Without IP (ARP and the like) there is nothing to judge.
        meta.verdict = Verdict_t.ALLOW;
        if (hdr.ipv4.isValid()) {
            bool net = meta.fromNet;
            meta.local.addr = SelectByDirection(net, hdr.ipv4.dstAddr, hdr.ipv4.srcAddr);
            meta.remote.addr = SelectByDirection(net, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr);
            if (hdr.ports.isValid()) {
                meta.local.port = SelectByDirection(net, hdr.ports.dstPort, hdr.ports.srcPort);
                meta.remote.port = SelectByDirection(net, hdr.ports.srcPort, hdr.ports.dstPort);
            }
            meta.tcpFlags = hdr.tcp.isValid() ? hdr.tcp.flags : 8w0;

            if (meta.laterFragment) {
                fragments.apply();
            } else if (!rules.apply().hit) {
                policy.apply();
            }
            verdicts.count(meta.dir ++ (bit<2>) meta.verdict);
        }

        switch (meta.verdict) {
            Verdict_t.ALLOW: {
                sampling.apply();
                if (draw.read() < meta.sampleRate) {
                    mirror_packet(SAMPLE_SLOT, COLLECTOR_SESSION);
                }
                egress.apply();
            }
            // A rejected packet is logged like a denied one; the slow path
            // answers it from the log session's copy.
            default: {
                mirror_packet(LOG_SLOT, LOG_SESSION);
                drop_packet();
            }
        }
    }
}

control FwDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.icmp);
    }
}

PNA_NIC(FwParser(), FwControl(), FwDeparser()) main;
