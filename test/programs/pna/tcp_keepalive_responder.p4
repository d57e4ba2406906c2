// A TCP keepalive offload on the PNA NIC of a server holding many idle
// connections (push notification gateways, IoT brokers). When a connection
// goes idle the host gives the NIC its state: the next sequence numbers in
// both directions and the window. A keepalive probe from the peer - a bare
// ACK, with no payload or the one garbage octet that some stacks send,
// whose sequence number is one below what the host expects - is answered
// by the NIC with the ACK the host would send, so the host's CPU can sleep.
// Anything else of an offloaded connection (data, FIN, RST, a probe that
// does not fit) goes to the host, which then takes the connection back.
// Probes answered are counted per connection, and the time of the last one
// is kept for the host.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  TCP_ACK = 0x10;

typedef bit<14> Conn_t;

const PortId_t HOST_QUEUE = (PortId_t) 32w0;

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
    bit<4>  reserved;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

header garbage_t {
    bit<8> octet;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    tcp_t      tcp;
    garbage_t  garbage;
}

// What the reply changes of the words the TCP checksum covers; swapping
// addresses and ports leaves the sum as it is.
struct tcp_words_t {
    bit<32> seq;
    bit<32> ack;
    bit<16> flags;
    bit<16> window;
    bit<16> urgent;
    bit<16> length;
    bit<16> garbage;
}

struct metadata_t {
    // The words as received, and the pseudo-header length and trailing
    // octet of what leaves: the deparser updates the checksum by the
    // difference, which is none for a packet left alone.
    tcp_words_t old;
    bit<16>     tcp_length;
    bit<16>     garbage;
}

parser KeepaliveParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        // Only a 20-octet TCP header followed by one octet is a probe with
        // garbage; the octet is taken so that the reply can leave it out.
        transition select(hdr.tcp.dataOffset, hdr.ipv4.totalLen) {
            (5, 41): parse_garbage;
            default: accept;
        }
    }
    state parse_garbage {
        pkt.extract(hdr.garbage);
        transition accept;
    }
}

// Turns the probe into the reply, in place.
control Reply(inout headers_t hdr, inout metadata_t meta, in bit<32> snd_nxt,
              in bit<32> rcv_nxt, in bit<16> window) {
    action swap_and_ack() {
        bit<48> mac = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = mac;
        bit<32> addr = hdr.ipv4.dstAddr;
        hdr.ipv4.dstAddr = hdr.ipv4.srcAddr;
        hdr.ipv4.srcAddr = addr;
        hdr.ipv4.totalLen = 40;
        hdr.ipv4.ttl = 64;
        hdr.ipv4.identification = 0;
        hdr.ipv4.flags = 2;
        bit<16> port = hdr.tcp.dstPort;
        hdr.tcp.dstPort = hdr.tcp.srcPort;
        hdr.tcp.srcPort = port;
        hdr.tcp.seqNo = snd_nxt;
        hdr.tcp.ackNo = rcv_nxt;
        hdr.tcp.flags = TCP_ACK;
        hdr.tcp.window = window;
        hdr.tcp.urgentPtr = 0;
        hdr.garbage.setInvalid();
        meta.tcp_length = 20;
        meta.garbage = 0;
    }
    apply {
        swap_and_ack();
    }
}

control KeepaliveControl(inout headers_t hdr, inout metadata_t meta,
                         in pna_main_input_metadata_t istd,
                         inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, Conn_t>(16384, PNA_CounterType_t.PACKETS) probes_answered;
    Register<bit<32>, Conn_t>(16384) last_probe;
    Counter<bit<64>, bit<1>>(2, PNA_CounterType_t.PACKETS) handed_back;
    Reply() reply;

    Conn_t conn = 0;
    bit<32> snd_nxt = 0;
    bit<32> rcv_nxt = 0;
    bit<16> window = 0;

    action offloaded(Conn_t index, bit<32> snd, bit<32> rcv, bit<16> wnd) {
        conn = index;
        snd_nxt = snd;
        rcv_nxt = rcv;
        window = wnd;
    }
    table connections {
        key = {
            hdr.ipv4.srcAddr : exact @name("peer_addr");
            hdr.tcp.srcPort  : exact @name("peer_port");
            hdr.ipv4.dstAddr : exact @name("local_addr");
            hdr.tcp.dstPort  : exact @name("local_port");
        }
        actions = { offloaded; NoAction; }
        default_action = NoAction();
        size = 16384;
    }

    apply {
        send_to_port(HOST_QUEUE);
        if (!hdr.tcp.isValid()) {
            return;
        }
        meta.old.seq = hdr.tcp.seqNo;
        meta.old.ack = hdr.tcp.ackNo;
        meta.old.flags = hdr.tcp.dataOffset ++ hdr.tcp.reserved ++ hdr.tcp.flags;
        meta.old.window = hdr.tcp.window;
        meta.old.urgent = hdr.tcp.urgentPtr;
        meta.old.length = hdr.ipv4.totalLen - 20;
        meta.old.garbage = 0;
        if (hdr.garbage.isValid()) {
            meta.old.garbage = hdr.garbage.octet ++ 8w0;
        }
        meta.tcp_length = meta.old.length;
        meta.garbage = meta.old.garbage;
        if (!connections.apply().hit) {
            return;
        }
        bit<16> payload = hdr.ipv4.totalLen - 40;
        if (hdr.tcp.flags == TCP_ACK && hdr.tcp.dataOffset == 5 && payload <= 1 &&
            hdr.tcp.seqNo == rcv_nxt - 1 && hdr.tcp.ackNo == snd_nxt) {
            reply.apply(hdr, meta, snd_nxt, rcv_nxt, window);
            probes_answered.count(conn);
            last_probe.write(conn, (bit<32>)(bit<64>)istd.timestamp);
            send_to_port(istd.input_port);
        } else {
            handed_back.count((bit<1>)(payload != 0));
        }
    }
}

control KeepaliveDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                          in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_ck;
    InternetChecksum() tcp_ck;
    apply {
        ip_ck.clear();
        ip_ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                   hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                   hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ip_ck.get();
        // RFC 1624: HC' = ~(~HC + ~m + m').
        tcp_ck.clear();
        tcp_ck.subtract({hdr.tcp.checksum});
        tcp_ck.subtract({meta.old.seq, meta.old.ack, meta.old.flags, meta.old.window,
                         meta.old.urgent, meta.old.length, meta.old.garbage});
        tcp_ck.add({hdr.tcp.seqNo, hdr.tcp.ackNo, hdr.tcp.dataOffset, hdr.tcp.reserved,
                    hdr.tcp.flags, hdr.tcp.window, hdr.tcp.urgentPtr, meta.tcp_length,
                    meta.garbage});
        hdr.tcp.checksum = tcp_ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.garbage);
    }
}

PNA_NIC(KeepaliveParser(), KeepaliveControl(), KeepaliveDeparser()) main;
