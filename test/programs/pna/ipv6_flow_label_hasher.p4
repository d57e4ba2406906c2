// IPv6 flow labelling at a host's NIC. The fabric balances IPv6 traffic on
// the three-tuple of addresses and flow label, so every packet the host
// sends leaves with a label that stands for its transport flow: a zero
// label is replaced by a hash of the five-tuple, a label the host set is
// kept unless the tenant's policy says to overwrite it. Fragments and
// packets whose transport header lies behind extension headers hash the
// addresses only. From the network, the label picks one of the host's
// receive queues (a second hash, spread over the queue count with a base
// and a maximum), so that a flow always lands on the same queue.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<8>  PROTO_FRAGMENT = 44;

// The NIC numbers its network ports first; every higher port is a vport of
// the host.
const PortIdUint_t NET_PORTS = 4;

bool from_network(in PortId_t port) {
    return (PortIdUint_t) port < NET_PORTS;
}

enum bit<2> LabelPolicy {
    KEEP      = 0,
    OVERWRITE = 1,
    CLEAR     = 2
}

header ethernet_t {
    bit<48> dst;
    bit<48> src;
    bit<16> etherType;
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

header frag_t {
    bit<8>  nextHdr;
    bit<8>  reserved;
    bit<13> offset;
    bit<2>  res;
    bit<1>  more;
    bit<32> id;
}

header ports_t {
    bit<16> src;
    bit<16> dst;
}

struct headers_t {
    ethernet_t ethernet;
    ipv6_t     ipv6;
    frag_t     frag;
    ports_t    ports;
}

struct metadata_t {
    bit<8>      proto;
    bool        hasPorts;
    LabelPolicy policy;
    bit<32>     queueBase;
    bit<32>     queueCount;
}

parser LabelParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.proto = hdr.ipv6.nextHdr;
        transition select(hdr.ipv6.nextHdr) {
            PROTO_TCP: parse_ports;
            PROTO_UDP: parse_ports;
            PROTO_FRAGMENT: parse_frag;
            default: accept;
        }
    }
    state parse_frag {
        pkt.extract(hdr.frag);
        meta.proto = hdr.frag.nextHdr;
        // Only the first fragment has ports, and they would not be seen
        // in the others: hash no fragment on them.
        transition accept;
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        meta.hasPorts = true;
        transition accept;
    }
}

// Folds a 32-bit hash into a 20-bit label; zero is not a label, so it
// becomes one.
bit<20> fold_label(in bit<32> h) {
    bit<20> l = h[19:0] ^ (bit<20>) h[31:20];
    return l == 0 ? 20w1 : l;
}

control LabelControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) tupleHash;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) queueHash;
    Counter<bit<64>, bit<2>>(4, PNA_CounterType_t.PACKETS) labelled;

    action label_policy(LabelPolicy policy) {
        meta.policy = policy;
    }
    table tenant_policy {
        key = {
            istd.input_port : exact @name("vport");
            hdr.ipv6.src    : lpm @name("src");
        }
        actions = { label_policy; }
        default_action = label_policy(LabelPolicy.KEEP);
        size = 2048;
    }

    action queues(bit<32> base, bit<32> count) {
        meta.queueBase = base;
        meta.queueCount = count;
    }
    table host_queues {
        key = { hdr.ipv6.dst : lpm @name("dst"); }
        actions = { queues; }
        default_action = queues(0, 1);
        size = 256;
    }

    action to_queue(PortId_t host) {
        bit<16> q = queueHash.get_hash(16w0,
            { hdr.ipv6.src, hdr.ipv6.dst, hdr.ipv6.flowLabel },
            (bit<16>) meta.queueCount);
        send_to_port((PortId_t) (meta.queueBase + (bit<32>) q + (PortIdUint_t) host));
    }
    table receive {
        key = { hdr.ipv6.isValid() : exact @name("v6"); }
        actions = { to_queue; }
        const entries = {
            true  : to_queue((PortId_t) 32w16);
            false : to_queue((PortId_t) 32w0);
        }
        default_action = to_queue((PortId_t) 32w0);
        size = 2;
    }

    apply {
        bool fromNet = from_network(istd.input_port);
        if (!hdr.ipv6.isValid()) {
            send_to_port(SelectByDirection(fromNet, (PortId_t) 32w0, (PortId_t) 32w1));
            return;
        }
        if (fromNet) {
            host_queues.apply();
            receive.apply();
            return;
        }
        tenant_policy.apply();
        bit<32> h;
        if (meta.hasPorts) {
            h = tupleHash.get_hash({ hdr.ipv6.src, hdr.ipv6.dst, meta.proto,
                                     hdr.ports.src, hdr.ports.dst });
        } else {
            h = tupleHash.get_hash({ hdr.ipv6.src, hdr.ipv6.dst, meta.proto });
        }
        if (meta.policy == LabelPolicy.CLEAR) {
            hdr.ipv6.flowLabel = 0;
        } else if (hdr.ipv6.flowLabel == 0 || meta.policy == LabelPolicy.OVERWRITE) {
            hdr.ipv6.flowLabel = fold_label(h);
        }
        labelled.count((bit<2>) meta.policy);
        send_to_port((PortId_t) 32w0);
    }
}

control LabelDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.frag);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(LabelParser(), LabelControl(), LabelDeparser()) main;
