// A detector of DNS tunnels on the NIC of a workstation gateway. Tunnelling
// tools hide data in the names they look up, as long labels of encoded
// bytes under a domain of their own, and send such queries far more often
// than a person browsing. Each query from the host (UDP to port 53, a
// standard query with one question) is judged by the length of its first
// label: at or above the client's limit it is suspicious. Each client (hashed into a register slot) may send a budget
// of suspicious queries per window; past it, its suspicious queries are
// dropped and copied to the security team's mirror session, while its
// ordinary lookups keep working. Limits, budgets and the window come per
// client subnet from the controller.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> DNS_PORT = 53;

const PortId_t UPLINK_PORT = (PortId_t)32w0;
const PortId_t HOST_PORT = (PortId_t)32w0xf0;

typedef bit<12> ClientSlot_t;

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

header dns_t {
    bit<16> id;
    bit<1>  qr;
    bit<4>  opcode;
    bit<1>  aa;
    bit<1>  tc;
    bit<1>  rd;
    bit<1>  ra;
    bit<3>  z;
    bit<4>  rcode;
    bit<16> qdCount;
    bit<16> anCount;
    bit<16> nsCount;
    bit<16> arCount;
}

header label_t {
    bit<2> pointer;
    bit<6> length;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    dns_t      dns;
    label_t    firstLabel;
}

struct limits_t {
    bit<6>            labelLimit;
    bit<16>           budget;
    bit<32>           window;
    MirrorSessionId_t session;
}

struct metadata_t {
    limits_t limits;
}

parser TunnelParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            DNS_PORT: parse_dns;
            default: accept;
        }
    }
    state parse_dns {
        pkt.extract(hdr.dns);
        transition select(hdr.dns.qr, hdr.dns.opcode, hdr.dns.qdCount) {
            (0, 0, 1): parse_label;
            default: accept;
        }
    }
    state parse_label {
        pkt.extract(hdr.firstLabel);
        transition accept;
    }
}

control TunnelControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) clientHash;
    Register<bit<32>, ClientSlot_t>(4096) windowStart;
    Register<bit<16>, ClientSlot_t>(4096) suspicious;
    Counter<bit<32>, bit<1>>(2, PNA_CounterType_t.PACKETS) verdicts;

    action set_limits(bit<6> labelLimit, bit<16> budget, bit<32> window,
                      MirrorSessionId_t session) {
        meta.limits = { labelLimit, budget, window, session };
    }
    table clients {
        key = { hdr.ipv4.srcAddr : lpm; }
        actions = { set_limits; }
        default_action = set_limits(40, 20, 1000000, (MirrorSessionId_t)16w1);
        size = 256;
    }

    apply {
        if (istd.input_port != HOST_PORT) {
            send_to_port(HOST_PORT);
            return;
        }
        send_to_port(UPLINK_PORT);
        if (!hdr.firstLabel.isValid() || hdr.firstLabel.pointer != 0) {
            return;
        }
        clients.apply();
        if (hdr.firstLabel.length < meta.limits.labelLimit) {
            return;
        }
        ClientSlot_t slot = clientHash.get_hash({ hdr.ipv4.srcAddr })[11:0];
        bit<32> now = (bit<32>)(TimestampUint_t)istd.timestamp;
        bit<16> count = suspicious.read(slot);
        if (now - windowStart.read(slot) > meta.limits.window) {
            windowStart.write(slot, now);
            count = 0;
        }
        if (count < meta.limits.budget) {
            suspicious.write(slot, count + 1);
            verdicts.count(0);
        } else {
            verdicts.count(1);
            mirror_packet((MirrorSlotId_t)8w0, meta.limits.session);
            drop_packet();
        }
    }
}

control TunnelDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.dns);
        pkt.emit(hdr.firstLabel);
    }
}

PNA_NIC(TunnelParser(), TunnelControl(), TunnelDeparser()) main;
