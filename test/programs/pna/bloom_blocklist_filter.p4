// A source blocklist kept in a Bloom filter on the PNA NIC. The threat feed
// holds far more addresses than a table could, so the controller sets bits
// in two register bit arrays, each indexed by its own hash of the IPv4
// source; a source whose two bits are both set is taken as listed (a false
// positive only costs a detour through the scrubber). Packets from the
// network are checked; packets from the host are not, but a host sending to
// the honeypot range teaches the filter its destination, so the honeypot's
// callers are caught on their way back. An allow list (a table of prefixes
// with constant entries for the provider's own ranges) overrides the filter.
// Verdicts are counted in a register the controller reads.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<32> BLOOM_BITS = 65536;
const PortId_t SCRUBBER_PORT = (PortId_t) 32w7;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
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

error { UnsupportedIPv4Header }

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    ipv4_t     ipv4;
}

enum bit<8> Verdict {
    PASSED = 0,
    ALLOWED = 1,
    LISTED = 2,
    LEARNED = 3
}

struct metadata_t {
    bit<16>  slot_a;
    bit<16>  slot_b;
    Verdict  verdict;
    PortId_t out_port;
    bool     from_net;
}

parser BloomParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        // Only plain IPv4 headers: version 4 and no options.
        transition select(hdr.ipv4.version, hdr.ipv4.ihl) {
            (4w4, 4w5): accept;
            default: bad_ipv4;
        }
    }
    state bad_ipv4 {
        verify(false, error.UnsupportedIPv4Header);
        transition accept;
    }
}

control BloomControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) hash_a;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) hash_b;
    Register<bit<1>, bit<16>>(BLOOM_BITS) bloom_a;
    Register<bit<1>, bit<16>>(BLOOM_BITS) bloom_b;
    Register<bit<32>, bit<8>>(4) verdicts;

    action hash_slots(in bit<32> addr) {
        meta.slot_a = hash_a.get_hash({ addr });
        meta.slot_b = hash_b.get_hash({ addr, 8w0x5a });
    }

    action allow() {
        meta.verdict = Verdict.ALLOWED;
    }
    action check() {
        meta.verdict = Verdict.PASSED;
    }
    table allow_list {
        key = { hdr.ipv4.srcAddr : lpm @name("source"); }
        actions = { allow; check; }
        const default_action = check();
        const entries = {
            32w0x0a000000 &&& 32w0xff000000 : allow();   // 10.0.0.0/8
            32w0xc0a80000 &&& 32w0xffff0000 : allow();   // 192.168.0.0/16
        }
        size = 1024;
    }

    action learn_destination() {
        meta.verdict = Verdict.LEARNED;
    }
    table honeypots {
        key = { hdr.ipv4.dstAddr : lpm @name("honeypot"); }
        actions = { learn_destination; NoAction; }
        default_action = NoAction();
        size = 64;
    }

    // Which ports face the network is the controller's to say.
    action network_side() {
        meta.from_net = true;
    }
    table port_sides {
        key = { istd.input_port : exact @name("port"); }
        actions = { network_side; NoAction; }
        const default_action = NoAction();
        size = 256;
    }

    action forward(PortId_t port) {
        meta.out_port = port;
    }
    table routes {
        key = {
            hdr.ipv4.dstAddr : lpm @name("destination");
            hdr.vlan.isValid() : exact @name("tagged");
        }
        actions = { forward; }
        default_action = forward((PortId_t) 32w0);
        size = 2048;
    }

    apply {
        if (!hdr.ipv4.isValid() || istd.parser_error != error.NoError) {
            send_to_port(SCRUBBER_PORT);
            exit;
        }
        port_sides.apply();
        routes.apply();
        if (meta.from_net) {
            switch (allow_list.apply().action_run) {
                check: {
                    hash_slots(hdr.ipv4.srcAddr);
                    if (bloom_a.read(meta.slot_a) == 1 &&
                        bloom_b.read(meta.slot_b) == 1) {
                        meta.verdict = Verdict.LISTED;
                        meta.out_port = SCRUBBER_PORT;
                    }
                }
            }
        } else if (honeypots.apply().hit) {
            hash_slots(hdr.ipv4.dstAddr);
            bloom_a.write(meta.slot_a, 1);
            bloom_b.write(meta.slot_b, 1);
        }
        bit<32> seen = verdicts.read((bit<8>) meta.verdict);
        verdicts.write((bit<8>) meta.verdict, seen + 1);
        send_to_port(meta.out_port);
    }
}

control BloomDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(BloomParser(), BloomControl(), BloomDeparser()) main;
