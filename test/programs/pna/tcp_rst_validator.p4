// Blind reset protection (RFC 5961) for the TCP connections of a host, on
// its NIC. The host's own segments teach the NIC, per connection bucket (a
// hash of the connection's local and remote ends, taken in the same order
// in both directions), the next sequence number the host expects from its
// peer and the window it offers. A reset from the network passes only when
// its sequence number is exactly the expected one. One inside the window
// but not exact is dropped, and copied, at a metered rate, to the host's
// challenge-ACK helper through a mirror session, except for the services
// that a table of constant entries marks strict (BGP, the management
// network), whose in-window resets are only dropped. A reset outside the
// window is dropped, and one on a connection the NIC has not seen passes.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  TCP_RST = 0x04;
const bit<8>  TCP_ACK = 0x10;
const PortId_t UPLINK = (PortId_t) 32w0;
const PortId_t HOST_VPORT = (PortId_t) 32w0x100;
const MirrorSessionId_t CHALLENGE_SESSION = (MirrorSessionId_t) 16w5;

typedef bit<14> Bucket_t;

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

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    tcp_t      tcp;
}

struct end_t {
    bit<32> addr;
    bit<16> port;
}

struct meta_t {
    end_t            local;
    end_t            remote;
    Bucket_t         bucket;
    bool             strict;
    PNA_MeterColor_t color;
}

parser RstParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.protocol, hdr.ipv4.fragOffset) {
            (PROTO_TCP, 0): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition accept;
    }
}

control RstControl(inout headers_t hdr, inout meta_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Hash<Bucket_t>(PNA_HashAlgorithm_t.CRC32) connection_hash;
    Register<bit<32>, Bucket_t>(16384) expected_seq;
    Register<bit<16>, Bucket_t>(16384) offered_window;
    Meter<bit<1>>(1, PNA_MeterType_t.PACKETS) challenge_rate;
    // 0 exact, 1 unknown connection, 2 challenged, 3 in window (strict or
    // over the challenge rate), 4 outside the window.
    Counter<bit<32>, bit<3>>(5, PNA_CounterType_t.PACKETS) resets;

    action strict() {
        meta.strict = true;
    }

    action standard() {
        meta.strict = false;
    }

    table reset_policy {
        key = {
            meta.local.addr : ternary @name("local_addr");
            meta.local.port : optional @name("local_port");
        }
        actions = { strict; standard; }
        const default_action = standard();
        const entries = {
            (_, 179): strict();
            (0xc0a80000 &&& 0xffff0000, _): strict();
        }
        size = 8;
    }

    apply {
        bool from_net = istd.input_port == UPLINK;
        send_to_port(SelectByDirection(from_net, HOST_VPORT, UPLINK));
        if (!hdr.tcp.isValid()) {
            return;
        }
        meta.local.addr = SelectByDirection(from_net, hdr.ipv4.dstAddr, hdr.ipv4.srcAddr);
        meta.local.port = SelectByDirection(from_net, hdr.tcp.dstPort, hdr.tcp.srcPort);
        meta.remote.addr = SelectByDirection(from_net, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr);
        meta.remote.port = SelectByDirection(from_net, hdr.tcp.srcPort, hdr.tcp.dstPort);
        meta.bucket = connection_hash.get_hash({ meta.local, meta.remote });
        if (!from_net) {
            if ((hdr.tcp.flags & TCP_ACK) != 0) {
                expected_seq.write(meta.bucket, hdr.tcp.ackNo);
                offered_window.write(meta.bucket, hdr.tcp.window);
            }
            return;
        }
        if ((hdr.tcp.flags & TCP_RST) == 0) {
            return;
        }
        bit<32> expected = expected_seq.read(meta.bucket);
        bit<16> window = offered_window.read(meta.bucket);
        if (expected == 0 && window == 0) {
            resets.count(1);
        } else if (hdr.tcp.seqNo == expected) {
            resets.count(0);
        } else if (hdr.tcp.seqNo - expected < (bit<32>) window) {
            reset_policy.apply();
            meta.color = challenge_rate.execute(0);
            if (!meta.strict && meta.color != PNA_MeterColor_t.RED) {
                resets.count(2);
                mirror_packet((MirrorSlotId_t) 8w1, CHALLENGE_SESSION);
            } else {
                resets.count(3);
            }
            drop_packet();
        } else {
            resets.count(4);
            drop_packet();
        }
    }
}

control RstDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(RstParser(), RstControl(), RstDeparser()) main;
