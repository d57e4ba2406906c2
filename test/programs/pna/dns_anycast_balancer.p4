// The NIC of an anycast DNS node that spreads the queries sent to the
// service address (the VIP announced by the node) over the resolvers that
// run behind it. A query to a VIP is given the address and MAC of one
// resolver of the VIP's pool, chosen by an action selector over the
// client's address and port (so the retries of one client go to the same
// resolver), and the UDP checksum is patched for the new destination. The
// answers coming back from a resolver get the VIP as their source again.
// Each pool member and each VIP has a direct counter; queries with more than
// one question, or with the response bit set, are sunk (a reflection
// attempt), counted in a register per VIP.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_DNS = 53;

const PortId_t HOST_VPORT = (PortId_t) 32w0x100;
const PortId_t SINK_VPORT = (PortId_t) 32w0x1ff;

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  tos;    bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
header dns_t {
    bit<16> id; bit<1> response; bit<4> opcode; bit<11> flags;
    bit<16> qdCount; bit<16> anCount; bit<16> nsCount; bit<16> arCount;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    dns_t      dns;
}

struct metadata_t {
    bit<32> oldAddr;     // the address replaced, for the UDP checksum
    bit<32> newAddr;
}

parser DnsParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) { ETHERTYPE_IPV4: parse_ipv4; default: accept; }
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
        transition select(hdr.udp.dstPort, hdr.udp.srcPort) {
            (PORT_DNS, _): parse_dns;
            (_, PORT_DNS): parse_dns;
            default: accept;
        }
    }
    state parse_dns { pkt.extract(hdr.dns); transition accept; }
}

control DnsControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) vip_hits;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) answers;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 1024, 16) resolver_pick;
    Register<bit<32>, bit<8>>(256) refused;

    bit<16> pool = 0;
    bit<8> vipIndex = 0;

    action vip(bit<16> pool_id, bit<8> index) { vip_hits.count(); pool = pool_id; vipIndex = index; }
    action not_vip() { vip_hits.count(); send_to_port(HOST_VPORT); exit; }
    table vips {
        key = { hdr.ipv4.dstAddr : exact @name("vip"); }
        actions = { vip; not_vip; }
        const default_action = not_vip();
        pna_direct_counter = vip_hits;
        size = 256;
    }

    action to_resolver(bit<32> address, bit<48> mac, PortId_t port) {
        hdr.ipv4.dstAddr = address;
        hdr.ethernet.dstAddr = mac;
        send_to_port(port);
    }
    table resolvers {
        key = {
            pool             : exact @name("pool");
            hdr.ipv4.srcAddr : selector @name("client");
            hdr.udp.srcPort  : selector @name("client_port");
        }
        actions = { to_resolver; }
        pna_implementation = resolver_pick;
        size = 1024;
    }

    action from_resolver(bit<32> vip_address, PortId_t uplink) {
        answers.count();
        hdr.ipv4.srcAddr = vip_address;
        send_to_port(uplink);
    }
    action other_source() { answers.count(); send_to_port(HOST_VPORT); exit; }
    table resolver_answers {
        key = { hdr.ipv4.srcAddr : exact @name("resolver"); }
        actions = { from_resolver; other_source; }
        const default_action = other_source();
        pna_direct_counter = answers;
        size = 1024;
    }

    apply {
        meta.oldAddr = 0;
        meta.newAddr = 0;
        if (!hdr.dns.isValid() || istd.parser_error != error.NoError) {
            send_to_port(HOST_VPORT);
            return;
        }
        if (hdr.udp.dstPort == PORT_DNS) {
            vips.apply();
            if (hdr.dns.response == 1 || hdr.dns.qdCount != 1) {
                refused.write(vipIndex, refused.read(vipIndex) + 1);
                send_to_port(SINK_VPORT);
                return;
            }
            meta.oldAddr = hdr.ipv4.dstAddr;
            if (!resolvers.apply().hit) {
                send_to_port(HOST_VPORT);      // the pool is empty
            }
            meta.newAddr = hdr.ipv4.dstAddr;
        } else {
            meta.oldAddr = hdr.ipv4.srcAddr;
            meta.newAddr = meta.oldAddr;       // unless an answer is rewritten
            resolver_answers.apply();
            meta.newAddr = hdr.ipv4.srcAddr;
        }
        if (hdr.udp.checksum == 0) {
            meta.newAddr = meta.oldAddr;       // no checksum: nothing to patch
        }
    }
}

control DnsDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    InternetChecksum() udp_ck;
    apply {
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                 hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                 hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        // The IPv4 pseudo header holds both addresses: patch the UDP
        // checksum for the one that changed.
        udp_ck.set_state(~hdr.udp.checksum);
        udp_ck.subtract({ meta.oldAddr });
        udp_ck.add({ meta.newAddr });
        hdr.udp.checksum = udp_ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.dns);
    }
}

PNA_NIC(DnsParser(), DnsControl(), DnsDeparser()) main;
