// A GeoIP tagger at the edge of a content network. The source address of
// each IPv4 or IPv6 packet gives a country code (two ASCII letters) and a
// region by its longest prefix; the region's rule then sets the DSCP the
// core queues on, by the protocol (an optional key), the DSCP the sender
// chose (ternary) and the packet's size (range). Sanctioned countries are
// refused by constant entries with priorities; a country's traffic goes
// through a direct meter whose red packets are marked for early discard.
// The IPv4 header checksum is rewritten in the deparser.
#include <core.p4>
#include <pna.p4>

typedef bit<16> Country_t;      // ISO 3166 alpha-2, as two ASCII bytes
type bit<8> Region_t;

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86DD;
const bit<6>  DSCP_LE = 1;     // lower effort (RFC 8622)

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<6> dscp; bit<2> ecn; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
header ipv6_t {
    bit<4> version; bit<6> dscp; bit<2> ecn; bit<20> flowLabel;
    bit<16> payloadLen; bit<8> nextHdr; bit<8> hopLimit; bit<128> src; bit<128> dst;
}
struct headers_t { ethernet_t ethernet; ipv4_t ipv4; ipv6_t ipv6; }
struct metadata_t {
    Country_t        country;
    Region_t         region;
    bit<6>           dscp;
    bit<8>           protocol;
    bit<16>          length;
    PNA_MeterColor_t colour;
}

parser GeoParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.dscp = hdr.ipv4.dscp;
        meta.protocol = hdr.ipv4.protocol;
        meta.length = hdr.ipv4.totalLen;
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.dscp = hdr.ipv6.dscp;
        meta.protocol = hdr.ipv6.nextHdr;
        meta.length = hdr.ipv6.payloadLen + 40;
        transition accept;
    }
}

control GeoControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.BYTES) country_meter;

    action located(Country_t country, Region_t region) {
        meta.country = country;
        meta.region = region;
    }
    table geo4 {
        key = { hdr.ipv4.src : lpm @name("src"); }
        actions = { located; }
        const default_action = located(0x3f3f, (Region_t)0);   // "??"
        size = 65536;
    }
    table geo6 {
        key = { hdr.ipv6.src : lpm @name("src"); }
        actions = { located; }
        const default_action = located(0x3f3f, (Region_t)0);
        size = 65536;
    }

    action refuse() { drop_packet(); }
    action metered() { meta.colour = country_meter.execute(); }
    // The target meters hits only: a country without a rule is not metered.
    action unmetered() { meta.colour = PNA_MeterColor_t.GREEN; }
    table country_policy {
        key = { meta.country : ternary @name("country"); }
        actions = { refuse; metered; unmetered; }
        const default_action = unmetered();
        pna_direct_meter = country_meter;
        size = 512;
    }

    action mark(bit<6> dscp) { meta.dscp = dscp; }
    table region_rules {
        key = {
            meta.region   : exact @name("region");
            meta.protocol : optional @name("proto");
            meta.dscp     : ternary @name("dscp");
            meta.length   : range @name("length");
        }
        actions = { mark; NoAction; }
        const default_action = NoAction();
        size = 1024;
    }

    apply {
        if (hdr.ipv4.isValid()) {
            geo4.apply();
        } else if (hdr.ipv6.isValid()) {
            geo6.apply();
        } else {
            return;
        }
        switch (country_policy.apply().action_run) {
            refuse: { return; }
            default: {}
        }
        region_rules.apply();
        if (meta.colour == PNA_MeterColor_t.RED) {
            meta.dscp = DSCP_LE;
        }
        if (hdr.ipv4.isValid()) {
            hdr.ipv4.dscp = meta.dscp;
        } else {
            hdr.ipv6.dscp = meta.dscp;
        }
        send_to_port((PortId_t)1);
    }
}

control GeoDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() sum;
    apply {
        sum.clear();
        sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                  hdr.ipv4.totalLen, hdr.ipv4.id, hdr.ipv4.flags,
                  hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                  hdr.ipv4.src, hdr.ipv4.dst });
        hdr.ipv4.hdrChecksum = sum.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(GeoParser(), GeoControl(), GeoDeparser()) main;
