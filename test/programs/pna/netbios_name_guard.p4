// A guard against NetBIOS and LLMNR name poisoning on the NIC of a file
// server. Both protocols put a DNS-like header after UDP (NetBIOS name
// service on port 137, LLMNR on 5355); one sub-parser, made once for each
// with the protocol's number as constructor argument, reads the header and
// the first label of the question. Responses, and NetBIOS registrations
// and refreshes, that claim one of the server's own names come only from
// the server (an entry with its address, of higher priority); from anyone
// else they are refused and counted. Queries are metered per source subnet.
#include <core.p4>
#include <pna.p4>

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
header name_hdr_t {
    bit<16> id; bit<1> response; bit<4> opcode; bit<7> flags; bit<4> rcode;
    bit<16> qdcount; bit<16> ancount; bit<16> nscount; bit<16> arcount;
}
// The first label of the question: its length and the first 8 bytes.
header label_t { bit<8> length; bit<64> prefix; }

struct headers_t {
    ethernet_t ethernet; ipv4_t ipv4; udp_t udp;
    name_hdr_t netbios; name_hdr_t llmnr; label_t label;
}
struct metadata_t { bool claims; bit<1> proto; bit<8> subnet; }

parser NameParser(packet_in pkt, out name_hdr_t h, out label_t label,
                  inout metadata_t meta)(bit<1> proto) {
    state start {
        pkt.extract(h);
        meta.proto = proto;
        transition select(h.response, h.opcode, h.qdcount) {
            (1, _, _): claim;                // a response
            (0, 5 &&& 0xE, _): claim;        // NetBIOS refresh (4) and registration (5)
            (0, 0, 1): question;
            default: accept;
        }
    }
    state claim {
        meta.claims = true;
        transition question;
    }
    state question {
        pkt.extract(label);
        transition accept;
    }
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    NameParser(0) netbios_parser;
    NameParser(1) llmnr_parser;
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            0x0800: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, 17): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            137: parse_netbios;
            5355: parse_llmnr;
            default: accept;
        }
    }
    state parse_netbios { netbios_parser.apply(pkt, hdr.netbios, hdr.label, meta); transition accept; }
    state parse_llmnr { llmnr_parser.apply(pkt, hdr.llmnr, hdr.label, meta); transition accept; }
}

control GuardControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<1>>(2, PNA_CounterType_t.PACKETS) poisoning;
    Meter<bit<8>>(256, PNA_MeterType_t.PACKETS) query_rate;

    action protected_name() {
        poisoning.count(meta.proto);
        drop_packet();
    }
    action other_name() { }
    table own_names {
        key = {
            meta.proto          : exact @name("proto");
            hdr.label.length    : exact @name("label_length");
            hdr.label.prefix    : ternary @name("label_prefix");
            hdr.ipv4.src        : optional @name("src");
        }
        actions = { protected_name; other_name; }
        const default_action = other_name();
        size = 64;
    }

    action subnet(bit<8> id) { meta.subnet = id; }
    table subnets {
        key = { hdr.ipv4.src : lpm @name("src"); }
        actions = { subnet; }
        const default_action = subnet(0);
        size = 64;
    }

    apply {
        if (!hdr.label.isValid()) {
            send_to_port((PortId_t)0);
            return;
        }
        if (meta.claims) {
            switch (own_names.apply().action_run) {
                protected_name: { return; }
                other_name: { }
            }
        }
        subnets.apply();
        if (!meta.claims && query_rate.execute(meta.subnet) == PNA_MeterColor_t.RED) {
            drop_packet();
            return;
        }
        send_to_port((PortId_t)0);
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
