// A one-step PTP transparent clock on a v1model switch. Event messages
// (Sync, Delay_Req, Pdelay_Req, Pdelay_Resp), carried over Ethernet or over
// UDP/IPv4, get the time they spent in the switch added to their
// correction field, together with the signed link asymmetry configured for
// the egress port. General messages are forwarded untouched. Messages of a
// domain the switch does not serve are dropped, and the residence times of
// each port are kept in registers (the last one and the largest one) for
// the control plane. A message whose residence exceeds the port's bound is
// also copied, cut to its headers, to the timing monitor.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_PTP = 0x88f7;
const bit<16> PTP_EVENT_PORT = 319;
const bit<16> PTP_GENERAL_PORT = 320;
const bit<32> MONITOR_SESSION = 9;

typedef bit<9> port_t;

// The correction field counts nanoseconds scaled by 2^16.
typedef int<64> correction_t;

enum bit<4> PtpType {
    SYNC        = 0x0,
    DELAY_REQ   = 0x1,
    PDELAY_REQ  = 0x2,
    PDELAY_RESP = 0x3,
    FOLLOW_UP   = 0x8,
    DELAY_RESP  = 0x9,
    ANNOUNCE    = 0xb
}

header ethernet_h {
    bit<48> dst;
    bit<48> src;
    bit<16> ether_type;
}

header ipv4_h {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
    bit<16> total_len;
    bit<16> id;
    bit<3>  flags;
    bit<13> frag_offset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> checksum;
    bit<32> src;
    bit<32> dst;
}

header udp_h {
    bit<16> sport;
    bit<16> dport;
    bit<16> len;
    bit<16> checksum;
}

header ptp_h {
    bit<4>       transport_specific;
    PtpType      msg_type;
    bit<4>       reserved0;
    bit<4>       version;
    bit<16>      msg_len;
    bit<8>       domain;
    bit<8>       reserved1;
    bit<16>      flags;
    correction_t correction;
    bit<32>      reserved2;
    bit<80>      source_port_id;
    bit<16>      sequence_id;
    bit<8>       control_field;
    int<8>       log_interval;
}

header timestamp_h {
    bit<48> seconds;
    bit<32> nanoseconds;
}

header port_identity_h {
    bit<80> id;
}

header_union ptp_body_u {
    timestamp_h     origin;
    timestamp_h     receive;
}

struct headers_t {
    ethernet_h      ethernet;
    ipv4_h          ipv4;
    udp_h           udp;
    ptp_h           ptp;
    ptp_body_u      body;
    port_identity_h requesting_port;
}

struct metadata_t {
    bool         is_event;
    bit<1>       over_udp;
    @field_list(1)
    bit<32>      residence_ns;
    int<32>      asymmetry;
    bit<32>      bound_ns;
}

parser PtpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 inout standard_metadata_t sm) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.ether_type) {
            ETHERTYPE_PTP: parse_ptp;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol) {
            (5, 17): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.over_udp = 1;
        transition select(hdr.udp.dport) {
            PTP_EVENT_PORT: parse_ptp;
            PTP_GENERAL_PORT: parse_ptp;
            default: accept;
        }
    }
    state parse_ptp {
        pkt.extract(hdr.ptp);
        transition select(hdr.ptp.version, hdr.ptp.msg_type) {
            (2, PtpType.SYNC): parse_origin;
            (2, PtpType.DELAY_REQ): parse_origin;
            (2, PtpType.PDELAY_REQ): parse_origin;
            (2, PtpType.FOLLOW_UP): parse_origin;
            (2, PtpType.PDELAY_RESP): parse_receive;
            (2, PtpType.DELAY_RESP): parse_receive;
            default: accept;
        }
    }
    state parse_origin {
        pkt.extract(hdr.body.origin);
        transition accept;
    }
    state parse_receive {
        pkt.extract(hdr.body.receive);
        pkt.extract(hdr.requesting_port);
        transition accept;
    }
}

control PtpVerify(inout headers_t hdr, inout metadata_t meta) {
    apply { }
}

control PtpIngress(inout headers_t hdr, inout metadata_t meta,
                   inout standard_metadata_t sm) {
    direct_counter(CounterType.packets) domain_hits;

    action drop() {
        mark_to_drop(sm);
    }

    action serve() {
        domain_hits.count();
    }

    action not_served() {
        domain_hits.count();
        mark_to_drop(sm);
    }

    table domains {
        key = {
            hdr.ptp.domain: exact;
            hdr.ptp.transport_specific: ternary;
        }
        actions = { serve; not_served; }
        default_action = not_served();
        counters = domain_hits;
        size = 16;
    }

    action forward(port_t port) {
        sm.egress_spec = port;
    }

    action flood(bit<16> group) {
        sm.mcast_grp = group;
    }

    table l2_forward {
        key = { hdr.ethernet.dst: exact; }
        actions = { forward; flood; drop; }
        default_action = flood(1);
        size = 4096;
    }

    apply {
        if (hdr.ptp.isValid()) {
            meta.is_event = hdr.ptp.msg_type == PtpType.SYNC ||
                            hdr.ptp.msg_type == PtpType.DELAY_REQ ||
                            hdr.ptp.msg_type == PtpType.PDELAY_REQ ||
                            hdr.ptp.msg_type == PtpType.PDELAY_RESP;
            if (!domains.apply().hit) {
                exit;
            }
        }
        l2_forward.apply();
    }
}

// Adds the residence time and the link asymmetry; a negative total (an
// asymmetry larger than the residence) still adds, as a signed value.
control Residence(inout ptp_h ptp, inout metadata_t meta,
                  in standard_metadata_t sm) {
    apply {
        bit<48> dwell_us = sm.egress_global_timestamp - sm.ingress_global_timestamp;
        meta.residence_ns = dwell_us[31:0] * 1000;
        int<64> delta = (int<64>)(bit<64>)meta.residence_ns + (int<64>)meta.asymmetry;
        ptp.correction = ptp.correction + (delta << 16);
    }
}

control PtpEgress(inout headers_t hdr, inout metadata_t meta,
                  inout standard_metadata_t sm) {
    register<int<32>, port_t>(512) asymmetry_ns;
    register<bit<32>, port_t>(512) last_residence;
    register<bit<32>, port_t>(512) max_residence;
    Residence() residence;

    action set_bound(bit<32> bound_ns) {
        meta.bound_ns = bound_ns;
    }

    table port_bounds {
        key = { sm.egress_port: exact; }
        actions = { set_bound; }
        default_action = set_bound(0xffffffff);
        size = 512;
    }

    apply {
        // Copies for the monitor leave as they are.
        if (sm.instance_type != 0) {
            truncate(64);
            exit;
        }
        if (!hdr.ptp.isValid() || !meta.is_event) {
            exit;
        }
        asymmetry_ns.read(meta.asymmetry, sm.egress_port);
        residence.apply(hdr.ptp, meta, sm);
        last_residence.write(sm.egress_port, meta.residence_ns);
        bit<32> worst;
        max_residence.read(worst, sm.egress_port);
        if (meta.residence_ns > worst) {
            max_residence.write(sm.egress_port, meta.residence_ns);
        }
        port_bounds.apply();
        if (meta.residence_ns > meta.bound_ns) {
            clone_preserving_field_list(CloneType.E2E, MONITOR_SESSION, 1);
        }
        if (hdr.udp.isValid()) {
            // A zero UDP checksum is allowed over IPv4, and cheaper than
            // recomputing it over the changed correction.
            hdr.udp.checksum = 0;
        }
    }
}

control PtpCompute(inout headers_t hdr, inout metadata_t meta) {
    apply {
        update_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.total_len,
              hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag_offset, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

control PtpDeparser(packet_out pkt, in headers_t hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.ptp);
        pkt.emit(hdr.body);
        pkt.emit(hdr.requesting_port);
    }
}

V1Switch(PtpParser(), PtpVerify(), PtpIngress(), PtpEgress(), PtpCompute(),
         PtpDeparser()) main;
