// An IPv4 edge router that rewrites the header it forwards: the TTL is
// decremented, the DSCP remarked per tenant and the identification of
// fragments kept; the header checksum is then recomputed from scratch in the
// deparser, the field zeroed first and summed with the rest of the header,
// as a host stack computes it. An IP-in-IP outer header made by the control
// gets its checksum the same way, its length summed from a local.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_IPIP = 4;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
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

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     outer;
    ipv4_t     ipv4;
}

struct metadata_t {
    bit<16> tenant;
    bit<32> tunnelSrc;
    bit<32> tunnelDst;
}

parser RefreshParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition accept;
    }
}

control RefreshControl(inout headers_t hdr, inout metadata_t meta,
                       in pna_main_input_metadata_t istd,
                       inout pna_main_output_metadata_t ostd) {
    action drop() {
        drop_packet();
    }
    action set_tenant(bit<16> tenant) {
        meta.tenant = tenant;
    }
    table tenants {
        key = { istd.input_port : exact @name("port"); }
        actions = { set_tenant; drop; }
        const default_action = drop();
        size = 256;
    }

    action remark(bit<6> dscp) {
        hdr.ipv4.dscp = dscp;
    }
    action keep_dscp() {}
    table dscp_policy {
        key = {
            meta.tenant   : exact @name("tenant");
            hdr.ipv4.dscp : ternary @name("dscp");
        }
        actions = { remark; keep_dscp; }
        const default_action = keep_dscp();
        size = 1024;
    }

    action forward(bit<48> dmac, bit<48> smac, PortId_t port) {
        hdr.ethernet.dstAddr = dmac;
        hdr.ethernet.srcAddr = smac;
        send_to_port(port);
    }
    action tunnel(bit<48> dmac, bit<48> smac, PortId_t port, bit<32> src, bit<32> dst) {
        forward(dmac, smac, port);
        meta.tunnelSrc = src;
        meta.tunnelDst = dst;
    }
    table routes {
        key = {
            meta.tenant      : exact @name("tenant");
            hdr.ipv4.dstAddr : lpm @name("dst");
        }
        actions = { forward; tunnel; drop; }
        const default_action = drop();
        size = 8192;
    }

    apply {
        if (!hdr.ipv4.isValid() || hdr.ipv4.version != 4 || hdr.ipv4.ihl != 5 ||
            hdr.ipv4.ttl <= 1) {
            drop();
            exit;
        }
        meta.tunnelDst = 0;
        tenants.apply();
        dscp_policy.apply();
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        switch (routes.apply().action_run) {
            tunnel: {
                hdr.outer.setValid();
                hdr.outer.version = 4;
                hdr.outer.ihl = 5;
                hdr.outer.dscp = hdr.ipv4.dscp;
                hdr.outer.ecn = hdr.ipv4.ecn;
                hdr.outer.totalLen = hdr.ipv4.totalLen + 20;
                hdr.outer.identification = hdr.ipv4.identification;
                hdr.outer.flags = 0b010;
                hdr.outer.fragOffset = 0;
                hdr.outer.ttl = 64;
                hdr.outer.protocol = PROTO_IPIP;
                hdr.outer.srcAddr = meta.tunnelSrc;
                hdr.outer.dstAddr = meta.tunnelDst;
            }
            default: {}
        }
    }
}

control RefreshDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                        in pna_main_output_metadata_t ostd) {
    InternetChecksum() inner_sum;
    InternetChecksum() outer_sum;
    apply {
        hdr.ipv4.hdrChecksum = 0;
        inner_sum.clear();
        inner_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                        hdr.ipv4.totalLen, hdr.ipv4.identification,
                        hdr.ipv4.flags, hdr.ipv4.fragOffset,
                        hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                        hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = inner_sum.get();

        // The outer length as written above, summed from a local of its own.
        bit<16> outerLen = hdr.outer.totalLen;
        hdr.outer.hdrChecksum = 0;
        outer_sum.clear();
        outer_sum.add({ hdr.outer.version, hdr.outer.ihl, hdr.outer.dscp, hdr.outer.ecn,
                        outerLen, hdr.outer.identification,
                        hdr.outer.flags, hdr.outer.fragOffset,
                        hdr.outer.ttl, hdr.outer.protocol, hdr.outer.hdrChecksum,
                        hdr.outer.srcAddr, hdr.outer.dstAddr });
        hdr.outer.hdrChecksum = outer_sum.get();

        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(RefreshParser(), RefreshControl(), RefreshDeparser()) main;
