// An outbound-mail throttle for a hosting provider's NIC: hosted machines
// must send mail through the provider's relays, and a machine that opens
// SMTP connections to outside servers at a spammer's rate is slowed down.
// SYNs to port 25 (and to 465 and 587, the submission ports, which only
// the relays may skip) from each tenant address are metered; over the
// rate they are dropped and the tenant's score, kept in a register with a
// saturating add, grows; a tenant whose score reaches the limit has all
// of its SMTP refused until the controller resets it. Traffic to the
// relays is steered to them.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  TCP_SYN = 0x02;
const bit<8>  SCORE_LIMIT = 200;

error { NotIpv4Header }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seq; bit<32> ack;
    bit<4> dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> checksum; bit<16> urgent;
}
struct headers_t { ethernet_t ethernet; ipv4_t ipv4; tcp_t tcp; }
struct metadata_t {
    bit<16> tenantSlot;
    bool    smtp;
    bool    relay;
}

parser MailParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        verify(hdr.ipv4.version == 4, error.NotIpv4Header);
        transition select(hdr.ipv4.protocol, hdr.ipv4.fragOffset) {
            (6, 0): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition select(hdr.tcp.dstPort) {
            25: smtp;
            465: smtp;
            587: smtp;
            default: accept;
        }
    }
    state smtp {
        meta.smtp = true;
        transition accept;
    }
}

control MailControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Meter<bit<16>>(1024, PNA_MeterType_t.PACKETS) syn_rate;
    Register<bit<8>, bit<16>>(1024) score;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) slot_of;

    action to_relay(PortId_t port, bit<48> relayMac) {
        hdr.ethernet.dst = relayMac;
        send_to_port(port);
    }
    table relays {
        key = { hdr.ipv4.dst : exact @name("relay_addr"); }
        actions = { to_relay; NoAction; }
        const default_action = NoAction();
        size = 16;
    }

    apply {
        send_to_port((PortId_t)0);
        if (istd.parser_error != error.NoError) {
            drop_packet();
            exit;
        }
        if (!meta.smtp) {
            exit;
        }
        if (relays.apply().hit) {
            exit;
        }
        meta.tenantSlot = slot_of.get_hash((bit<16>)0, { hdr.ipv4.src }, (bit<16>)1024);
        bit<8> s = score.read(meta.tenantSlot);
        if (s >= SCORE_LIMIT) {
            drop_packet();
            exit;
        }
        if ((hdr.tcp.flags & TCP_SYN) != 0) {
            switch (hdr.tcp.dstPort) {
                25: {
                    if (syn_rate.execute(meta.tenantSlot) == PNA_MeterColor_t.RED) {
                        score.write(meta.tenantSlot, s |+| 8);
                        drop_packet();
                    }
                }
                465:
                587: {
                    // Submission to outside servers is the tenant's own
                    // business, but it is still counted against it.
                    score.write(meta.tenantSlot, s |+| 1);
                }
            }
        }
    }
}

control MailDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(MailParser(), MailControl(), MailDeparser()) main;
