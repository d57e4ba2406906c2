// A reflection guard on the NIC of a host that queries directory servers
// over connectionless LDAP (UDP port 389). CLDAP answers are many times
// larger than the queries, so forged queries turn open directory servers
// into amplifiers aimed at us. The NIC remembers each query the host
// sends: a hash of (client port, server address) picks a cell of a
// register that keeps the time of the last query. An answer from port 389
// is let in only when its cell holds a query younger than the answer
// window; other answers are dropped and counted per source /24 bucket,
// and a meter per bucket bounds even the expected answers. The servers the
// site runs itself, in a table the controller fills, are never filtered.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_LDAP = 389;
const bit<32> ANSWER_WINDOW = 2000;   // in units of 1024 ns, about 2 ms

typedef bit<12> Slot_t;
typedef bit<8>  Bucket_t;

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }

header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  diffserv;  bit<16> totalLen;
    bit<16> identification;     bit<3>  flags;     bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}

header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
}

struct metadata_t {
    bool trusted;
    bool from_host;
}

parser CldapParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition accept;
    }
}

control CldapControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, Slot_t>(4096) last_query;
    Hash<Slot_t>(PNA_HashAlgorithm_t.CRC32) slot_hash;
    Counter<bit<64>, Bucket_t>(256, PNA_CounterType_t.PACKETS_AND_BYTES) unsolicited;
    Meter<Bucket_t>(256, PNA_MeterType_t.BYTES) answer_rate;

    action trusted_server() { meta.trusted = true; }
    action other_server() { meta.trusted = false; }
    table own_servers {
        key = { hdr.ipv4.srcAddr : lpm @name("server"); }
        actions = { trusted_server; other_server; }
        const default_action = other_server();
        size = 64;
    }

    // Each port the controller configures says where its packets go and
    // whether it faces the host; unknown ports get nothing through.
    action forward(PortId_t port, bit<1> host_side) {
        meta.from_host = host_side == 1;
        send_to_port(port);
    }
    action unknown_port() {
        meta.from_host = false;
        drop_packet();
    }
    table ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { forward; @defaultonly unknown_port; }
        const default_action = unknown_port();
        size = 16;
    }

    apply {
        ports.apply();
        if (!hdr.udp.isValid()) {
            return;
        }
        bit<32> now = (bit<32>) ((TimestampUint_t) istd.timestamp >> 10);
        if (meta.from_host && hdr.udp.dstPort == PORT_LDAP) {
            // A query: the answer will come to this port from this server.
            Slot_t slot = slot_hash.get_hash({ hdr.udp.srcPort, hdr.ipv4.dstAddr });
            last_query.write(slot, now | 1);
        } else if (!meta.from_host && hdr.udp.srcPort == PORT_LDAP) {
            own_servers.apply();
            if (!meta.trusted) {
                Slot_t slot = slot_hash.get_hash({ hdr.udp.dstPort, hdr.ipv4.srcAddr });
                bit<32> asked = last_query.read(slot);
                Bucket_t bucket = hdr.ipv4.srcAddr[15:8];
                if (asked == 0 || now - asked > ANSWER_WINDOW) {
                    unsolicited.count(bucket);
                    drop_packet();
                    return;
                }
                if (answer_rate.execute(bucket) == PNA_MeterColor_t.RED) {
                    drop_packet();
                    return;
                }
            }
        }
    }
}

control CldapDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(CldapParser(), CldapControl(), CldapDeparser()) main;
