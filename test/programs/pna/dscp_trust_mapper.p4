// A DSCP trust and remarking stage for the NIC's host ports. A rule table
// (ternary and range, with priorities) sorts traffic into one of eight
// classes; the host's own marking is trusted only for classes that allow
// it. Each class is metered, and the colour decides whether the packet keeps
// its mark, is lowered to the class's fallback mark or is sent to the
// scavenger queue. The destination prefix picks the egress port.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<6>  DSCP_SCAVENGER = 8;

typedef bit<3> class_t;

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

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ports_t    ports;
}

struct metadata_t {
    class_t cls;
    bit<6>  fallback;
    bit<1>  trusted;
    bit<16> l4Port;
    PNA_MeterColor_t colour;
}

parser TrustParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_ports;
            (0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        meta.l4Port = hdr.ports.dstPort;
        transition accept;
    }
}

control TrustControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Meter<class_t>(8, PNA_MeterType_t.BYTES) class_meter;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) rule_hits;

    action classify(class_t cls, bit<6> fallback, bit<1> trusted) {
        meta.cls = cls;
        meta.fallback = fallback;
        meta.trusted = trusted;
    }
    @name("classifier")
    table rules {
        key = {
            hdr.ipv4.protocol : ternary @name("proto");
            meta.l4Port       : range   @name("port");
            hdr.ipv4.dscp     : ternary @name("dscp");
        }
        actions = { classify; }
        default_action = classify(0, 0, 0);
        pna_direct_counter = rule_hits;
        entries = {
            priority = 50: (PROTO_UDP, 16w5060 .. 16w5061, _) : classify(5, 26, 1);
            priority = 40: (PROTO_UDP, 16w16384 .. 16w32767, 46 &&& 0x3f) : classify(6, 34, 1);
            priority = 30: (PROTO_TCP, 16w22 .. 16w22, _) : classify(4, 16, 0);
            priority = 20: (_, _, 6w0x38 &&& 6w0x38) : classify(7, 0, 0);
            priority = 10: (PROTO_TCP, 16w0 .. 16w1023, _) : classify(2, 0, 0);
        }
        size = 64;
    }

    // Lowers a mark to the fallback unless it already sits below it.
    action lower(inout bit<6> dscp, in bit<6> fallback) {
        if (dscp > fallback) {
            dscp = fallback;
        }
    }

    action route(PortId_t port) {
        send_to_port(port);
    }
    action blackhole() {
        drop_packet();
    }
    table routes {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { route; blackhole; }
        default_action = route((PortId_t) 32w0);
        size = 1024;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            return;
        }
        switch (rules.apply().action_run) {
            classify: {
                if (meta.trusted == 0 && meta.cls != 7) {
                    hdr.ipv4.dscp = (bit<6>) (meta.cls ++ 3w0);
                }
            }
        }

        meta.colour = class_meter.execute(meta.cls);
        if (meta.colour == PNA_MeterColor_t.RED) {
            if (meta.cls >= 5 || (hdr.ipv4.ecn != 0 && meta.trusted == 1)) {
                lower(hdr.ipv4.dscp, meta.fallback);
            } else {
                hdr.ipv4.dscp = DSCP_SCAVENGER;
            }
        } else if (meta.colour == PNA_MeterColor_t.YELLOW && hdr.ipv4.ecn[1:1] == 1) {
            hdr.ipv4.ecn = 3;
        }

        // Network control classes keep their TTL; others are aged once.
        switch (meta.cls) {
            6:
            7: { }
            0: { hdr.ipv4.ttl = hdr.ipv4.ttl - 1; }
            default: {
                if (hdr.ipv4.ttl > 1) {
                    hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
                }
            }
        }

        switch (routes.apply().action_run) {
            blackhole: { exit; }
            default: { ostd.class_of_service = (ClassOfService_t) (5w0 ++ meta.cls); }
        }
    }
}

control TrustDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(TrustParser(), TrustControl(), TrustDeparser()) main;
