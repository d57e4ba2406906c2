// A RARP server (RFC 903) offloaded to the NIC: a diskless client that
// broadcasts "who am I" gets its IPv4 address back from the port it asked
// on. Addresses come from per-client bindings the controller installs, or
// from fixed ranges of vendor addresses; requests are counted per client in
// a hashed register; everything else goes to the host.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
typedef bit<32> ipv4_addr_t;

enum bit<16> ether_type_t { ARP = 0x0806, RARP = 0x8035 }
enum bit<16> rarp_op_t {
    ARP_REQUEST  = 1,
    ARP_REPLY    = 2,
    RARP_REQUEST = 3,
    RARP_REPLY   = 4
}

header ethernet_t { mac_t dst; mac_t src; ether_type_t ether_type; }
header arp_t {
    bit<16> htype; bit<16> ptype; bit<8> hlen; bit<8> plen;
    rarp_op_t oper;
    mac_t sha; ipv4_addr_t spa;
    mac_t tha; ipv4_addr_t tpa;
}

struct headers_t {
    ethernet_t eth;
    arp_t      arp;
}

struct server_t {
    mac_t       mac;
    ipv4_addr_t ip;
}

struct meta_t {
    server_t    server;
    ipv4_addr_t answer;
    bool        answered;
    bit<8>      client_cell;
}

const PortId_t HOST_PORT = (PortId_t) 0;
const server_t UNCONFIGURED = { 48w0x02_00_5e_00_00_01, 32w0xc0_a8_00_01 };

parser RarpParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.ether_type) {
            ether_type_t.ARP:  arp;
            ether_type_t.RARP: arp;
            default: accept;
        }
    }
    // Ethernet and IPv4 only: other hardware or protocol types stay unparsed.
    state arp {
        transition select(pkt.lookahead<bit<48>>()) {
            48w0x0001_0800_06_04: take;
            default: accept;
        }
    }
    state take { pkt.extract(hdr.arp); transition accept; }
}

// A well-formed request names the client in both sender and target fields.
bool is_request(in headers_t hdr, out mac_t client) {
    client = hdr.arp.tha;
    return hdr.eth.ether_type == ether_type_t.RARP && hdr.arp.isValid() &&
           hdr.arp.oper == rarp_op_t.RARP_REQUEST && hdr.arp.sha == hdr.arp.tha;
}

void make_reply(inout headers_t hdr, in server_t server, in ipv4_addr_t answer) {
    hdr.eth.dst = hdr.arp.tha;
    hdr.eth.src = server.mac;
    hdr.arp.oper = rarp_op_t.RARP_REPLY;
    hdr.arp.sha = server.mac;
    hdr.arp.spa = server.ip;
    hdr.arp.tpa = answer;
}

control ClientStats(in mac_t client, out bit<8> cell)(bit<32> cells) {
    Hash<bit<8>>(PNA_HashAlgorithm_t.CRC32) by_mac;
    Register<bit<16>, bit<8>>(cells) requests;
    apply {
        cell = by_mac.get_hash({ client });
        requests.write(cell, requests.read(cell) + 1);
    }
}

control RarpControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    ClientStats(256) stats;

    action set_server(mac_t mac, ipv4_addr_t ip) { meta.server = { mac, ip }; }
    table server_identity {
        key = { istd.input_port : exact @name("port"); }
        actions = { set_server; }
        default_action = set_server(UNCONFIGURED.mac, UNCONFIGURED.ip);
        size = 64;
    }

    action answer(ipv4_addr_t ip) {
        meta.answer = ip;
        meta.answered = true;
    }
    action unknown() { meta.answered = false; }
    table bindings {
        key = { hdr.arp.tha : exact @name("client"); }
        actions = { answer; unknown; }
        default_action = unknown();
        size = 4096;
    }
    // Lab equipment by vendor block: the low bits of the MAC pick the host.
    table vendor_pools {
        key = { hdr.arp.tha : ternary @name("client"); }
        actions = { answer; unknown; }
        const default_action = unknown();
        const entries = {
            48w0x00_00_5e_00_53_10 &&& 48w0xff_ff_ff_ff_ff_f0 : answer(32w0xc0_00_02_10);
            48w0x00_00_5e_00_53_00 &&& 48w0xff_ff_ff_ff_ff_00 : answer(32w0xc0_00_02_00);
        }
    }

    apply {
        mac_t client;
        send_to_port(HOST_PORT);
        if (is_request(hdr, client)) {
            stats.apply(client, meta.client_cell);
            server_identity.apply();
            if (bindings.apply().miss) {
                switch (vendor_pools.apply().action_run) {
                    answer: {
                        // The pool entry gives the block: add the host part.
                        meta.answer = meta.answer | (ipv4_addr_t) (client[7:0] & 0x0f);
                    }
                }
            }
            if (meta.answered) {
                make_reply(hdr, meta.server, meta.answer);
                send_to_port(istd.input_port);
            }
        }
    }
}

control RarpDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.arp);
    }
}

PNA_NIC(RarpParser(), RarpControl(), RarpDeparser()) main;
