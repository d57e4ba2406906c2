// A guard against rogue ICMP Router Discovery (RFC 1256) on the NIC of a
// host segment's server. Router Advertisements (ICMP type 9) list up to
// four router addresses with their preference; the parser reads them
// into a header stack and checks the ICMP checksum over the whole message.
// An advertisement is let in only from a router the controller has put in
// the table of its port, with a sane lifetime and address-entry size, and
// only if none of its addresses is outside the site's prefixes (a fixed
// table). Router Solicitations (type 10) are metered per port, since a
// flood of them makes every router answer. Other traffic passes.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_ICMP = 1;
const bit<8>  ICMP_ROUTER_ADVERT = 9;
const bit<8>  ICMP_ROUTER_SOLICIT = 10;
const bit<16> MAX_LIFETIME = 9000;

error { BadIcmpChecksum, TooManyRouters }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }

header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  diffserv;  bit<16> totalLen;
    bit<16> identification;     bit<3>  flags;     bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}

header icmp_t { bit<8> type; bit<8> code; bit<16> checksum; }
// The rest of an advertisement's fixed part; a solicitation has 4
// reserved bytes in its place.
header advert_t { bit<8> numAddrs; bit<8> addrEntrySize; bit<16> lifetime; }
header solicit_t { bit<32> reserved; }
header router_t { bit<32> address; bit<32> preference; }

struct headers_t {
    ethernet_t  ethernet;
    ipv4_t      ipv4;
    icmp_t      icmp;
    advert_t    advert;
    solicit_t   solicit;
    router_t[4] routers;
}

struct metadata_t {
    bit<8> left;
    bool   known_router;
}

parser IrdpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ck;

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
            (5, 0, PROTO_ICMP): parse_icmp;
            default: accept;
        }
    }
    state parse_icmp {
        pkt.extract(hdr.icmp);
        transition select(hdr.icmp.type) {
            ICMP_ROUTER_ADVERT: parse_advert;
            ICMP_ROUTER_SOLICIT: parse_solicit;
            default: accept;
        }
    }
    state parse_solicit {
        pkt.extract(hdr.solicit);
        ck.clear();
        ck.add({ hdr.icmp, hdr.solicit });
        verify(ck.get() == 0, error.BadIcmpChecksum);
        transition accept;
    }
    state parse_advert {
        pkt.extract(hdr.advert);
        ck.clear();
        ck.add({ hdr.icmp, hdr.advert });
        verify(hdr.advert.numAddrs <= 4, error.TooManyRouters);
        meta.left = hdr.advert.numAddrs;
        transition select(meta.left) {
            0: check_advert;
            default: parse_router;
        }
    }
    state parse_router {
        pkt.extract(hdr.routers.next);
        ck.add({ hdr.routers.last.address, hdr.routers.last.preference });
        meta.left = meta.left - 1;
        transition select(meta.left) {
            0: check_advert;
            default: parse_router;
        }
    }
    state check_advert {
        verify(ck.get() == 0, error.BadIcmpChecksum);
        transition accept;
    }
}

// The site's prefixes (10/8, 172.16/12), for the advertised addresses
// after the first, which the site_prefixes table checks.
bool on_site(in bit<32> a) {
    return a[31:24] == 10 || a[31:20] == 0xac1;
}

control IrdpControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Meter<PortIdUint_t>(64, PNA_MeterType_t.PACKETS) solicit_rate;
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS) refused;

    action router() { meta.known_router = true; }
    action stranger() { meta.known_router = false; }
    table routers_of_port {
        key = {
            istd.input_port  : exact @name("port");
            hdr.ipv4.srcAddr : exact @name("router");
        }
        actions = { router; @defaultonly stranger; }
        const default_action = stranger();
        size = 256;
    }

    // Site prefixes: an advertised router outside them is a rogue.
    table site_prefixes {
        key = { hdr.routers[0].address : lpm @name("address"); }
        actions = { NoAction; }
        default_action = NoAction();
        const entries = {
            32w0x0a000000 &&& 32w0xff000000 : NoAction();
            32w0xac100000 &&& 32w0xfff00000 : NoAction();
        }
    }

    action forward(PortId_t port) { send_to_port(port); }
    table delivery {
        key = {}
        actions = { forward; }
        default_action = forward((PortId_t) 32w0);
    }

    action refuse(bit<2> why) {
        refused.count(why);
        drop_packet();
    }

    apply {
        if (istd.parser_error != error.NoError) {
            refuse(0);
            return;
        }
        if (hdr.solicit.isValid()) {
            PortIdUint_t p = (PortIdUint_t) istd.input_port;
            if (solicit_rate.execute(p) == PNA_MeterColor_t.RED) {
                refuse(1);
                return;
            }
        } else if (hdr.advert.isValid()) {
            routers_of_port.apply();
            bool sane = hdr.advert.addrEntrySize == 2 && hdr.advert.lifetime <= MAX_LIFETIME
                        && hdr.advert.numAddrs != 0;
            bool all_on_site = true;
            if (hdr.routers[1].isValid()) { all_on_site = on_site(hdr.routers[1].address); }
            if (hdr.routers[2].isValid() && !on_site(hdr.routers[2].address)) { all_on_site = false; }
            if (hdr.routers[3].isValid() && !on_site(hdr.routers[3].address)) { all_on_site = false; }
            if (!meta.known_router || !sane) {
                refuse(2);
                return;
            }
            if (!site_prefixes.apply().hit || !all_on_site) {
                refuse(3);
                return;
            }
        }
        delivery.apply();
    }
}

control IrdpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.icmp);
        pkt.emit(hdr.advert);
        pkt.emit(hdr.solicit);
        pkt.emit(hdr.routers);
    }
}

PNA_NIC(IrdpParser(), IrdpControl(), IrdpDeparser()) main;
