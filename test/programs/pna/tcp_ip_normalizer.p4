// A traffic normaliser in front of an IDS (in the spirit of pf's "scrub"):
// TTLs below a per-port floor are raised, the reserved IPv4 flag and the
// TCP reserved bits are cleared, a stale urgent pointer is zeroed, and DF
// is cleared where the port's policy says so. Impossible flag
// combinations are dropped. The IPv4 checksum is recomputed; the TCP
// checksum is updated incrementally from the words that changed.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
typedef bit<32> ipv4_addr_t;

enum bit<16> ether_type_t { IPV4 = 0x0800 }

header ethernet_t { mac_t dst; mac_t src; ether_type_t ether_type; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> total_len;
    bit<16> ident; bit<1> evil; bit<1> df; bit<1> mf; bit<13> frag_offset;
    bit<8> ttl; bit<8> protocol; bit<16> checksum;
    ipv4_addr_t src; ipv4_addr_t dst;
}
header tcp_t {
    bit<16> sport; bit<16> dport; bit<32> seq; bit<32> ack;
    bit<4> data_offset; bit<4> reserved; bit<8> flags;
    bit<16> window; bit<16> checksum; bit<16> urgent;
}

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    tcp_t      tcp;
}

// The TCP words the normaliser may change, as the packet brought them.
struct tcp_words_t {
    bit<4>  data_offset;
    bit<4>  reserved;
    bit<8>  flags;
    bit<16> urgent;
}

struct policy_t {
    bit<8> min_ttl;
    bit<1> clear_df;
}

struct meta_t {
    tcp_words_t old_tcp;
    policy_t    policy;
    bit<8>      changes;
}

const policy_t DEFAULT_POLICY = { 8w32, 1w0 };
const bit<8> TCP_FIN = 0x01;
const bit<8> TCP_SYN = 0x02;
const bit<8> TCP_RST = 0x04;
const bit<8> TCP_URG = 0x20;

parser NormParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.ether_type) {
            ether_type_t.IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.frag_offset, hdr.ipv4.protocol) {
            (5, 0, 6): tcp;
            default: accept;
        }
    }
    state tcp {
        pkt.extract(hdr.tcp);
        meta.old_tcp = { hdr.tcp.data_offset, hdr.tcp.reserved, hdr.tcp.flags, hdr.tcp.urgent };
        transition accept;
    }
}

// Writes `to` into `field` and counts a change.
void set_counted(inout bit<16> field, in bit<16> to, inout bit<8> changes) {
    if (field != to) {
        field = to;
        changes = changes + 1;
    }
}

control Scrub8(inout bit<8> v, inout bit<8> changes)(bit<8> floor) {
    apply {
        if (v < floor) {
            v = floor;
            changes = changes + 1;
        }
    }
}

control NormControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    // Far below any policy's floor: a TTL this low is always raised.
    Scrub8(2) hard_floor;
    Counter<bit<32>, bit<8>>(16, PNA_CounterType_t.PACKETS) changed;

    action set_policy(bit<8> min_ttl, bit<1> clear_df) { meta.policy = { min_ttl, clear_df }; }
    table port_policy {
        key = { istd.input_port : exact @name("port"); }
        actions = { set_policy; }
        default_action = set_policy(DEFAULT_POLICY.min_ttl, DEFAULT_POLICY.clear_df);
        size = 64;
    }

    apply {
        send_to_port((PortId_t) 1);
        if (!hdr.ipv4.isValid()) {
            return;
        }
        port_policy.apply();
        hard_floor.apply(hdr.ipv4.ttl, meta.changes);
        if (hdr.ipv4.ttl < meta.policy.min_ttl) {
            hdr.ipv4.ttl = meta.policy.min_ttl;
            meta.changes = meta.changes + 1;
        }
        if (hdr.ipv4.evil == 1) {
            hdr.ipv4.evil = 0;
            meta.changes = meta.changes + 1;
        }
        if (meta.policy.clear_df == 1) {
            hdr.ipv4.df = 0;
        }
        if (hdr.tcp.isValid()) {
            bit<8> f = hdr.tcp.flags;
            if ((f & (TCP_SYN | TCP_FIN)) == (TCP_SYN | TCP_FIN) ||
                (f & (TCP_SYN | TCP_RST)) == (TCP_SYN | TCP_RST)) {
                drop_packet();
                return;
            }
            bit<16> word = hdr.tcp.data_offset ++ 4w0 ++ hdr.tcp.flags;
            bit<16> old_word = hdr.tcp.data_offset ++ hdr.tcp.reserved ++ hdr.tcp.flags;
            set_counted(old_word, word, meta.changes);
            hdr.tcp.reserved = old_word[11:8];
            if ((f & TCP_URG) == 0) {
                set_counted(hdr.tcp.urgent, 0, meta.changes);
            }
        }
        changed.count(meta.changes > 15 ? 8w15 : meta.changes);
    }
}

control NormDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;
    InternetChecksum() tcp_sum;
    apply {
        ip_sum.clear();
        ip_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.total_len,
                     hdr.ipv4.ident, hdr.ipv4.evil, hdr.ipv4.df, hdr.ipv4.mf,
                     hdr.ipv4.frag_offset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                     hdr.ipv4.src, hdr.ipv4.dst });
        hdr.ipv4.checksum = ip_sum.get();
        // RFC 1624: HC' = ~(~HC + ~m + m').
        tcp_sum.clear();
        tcp_sum.subtract({ hdr.tcp.checksum });
        tcp_sum.subtract({ meta.old_tcp.data_offset, meta.old_tcp.reserved,
                           meta.old_tcp.flags, meta.old_tcp.urgent });
        tcp_sum.add({ hdr.tcp.data_offset, hdr.tcp.reserved, hdr.tcp.flags, hdr.tcp.urgent });
        hdr.tcp.checksum = tcp_sum.get();
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(NormParser(), NormControl(), NormDeparser()) main;
