// A service-tag reader for a host that sends its packets to the NIC with a
// shim of type-length-value options in front of the Ethernet frame (a local
// experimental ethertype). Up to four options are parsed into a stack of
// header unions: a tenant option, a priority option and a trace option;
// unknown options are skipped by their length. A sub-parser, made once for
// each shim version with the largest option length it accepts as a
// constructor argument, reads the options. The control picks the tenant's
// uplink from the tenant option, sets the class of service from the
// priority option and counts traced packets; the shim is taken off.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_SHIM = 0x88B5;
#define MAX_OPTIONS 4

enum bit<8> OptionType_t {
    END      = 0,
    TENANT   = 1,
    PRIORITY = 2,
    TRACE    = 3
}

header shim_t {
    bit<4>  version;
    bit<4>  count;
    bit<8>  reserved;
    bit<16> etherType;    // of what follows: always Ethernet
}
header opt_tenant_t   { bit<8> type; bit<8> len; bit<24> tenant; bit<8> flags; }
header opt_priority_t { bit<8> type; bit<8> len; bit<3> pcp; bit<5> reserved; bit<8> queue; }
header opt_trace_t    { bit<8> type; bit<8> len; bit<32> traceId; }
header opt_other_t    { bit<8> type; bit<8> len; varbit<256> data; }
header_union option_t {
    opt_tenant_t   tenant;
    opt_priority_t priority;
    opt_trace_t    trace;
    opt_other_t    other;
}
header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }

struct headers_t {
    shim_t                  shim;
    option_t[MAX_OPTIONS]   options;
    ethernet_t              ethernet;
}
struct metadata_t {
    bit<24> tenant;
    bit<3>  pcp;
    bool    traced;
    bit<32> traceId;
}

parser OptionParser(packet_in pkt, inout option_t[MAX_OPTIONS] options,
                    inout metadata_t meta)(bit<8> maxOtherLen) {
    state start {
        transition select(pkt.lookahead<bit<8>>()) {
            (bit<8>)OptionType_t.END: parse_end;
            (bit<8>)OptionType_t.TENANT: parse_tenant;
            (bit<8>)OptionType_t.PRIORITY: parse_priority;
            (bit<8>)OptionType_t.TRACE: parse_trace;
            default: parse_other;
        }
    }
    state parse_end {
        pkt.advance(8);
        transition accept;
    }
    state parse_tenant {
        // The target reads no field of a union stack's last element but in
        // a select: the option is looked at before it is extracted.
        meta.tenant = pkt.lookahead<opt_tenant_t>().tenant;
        pkt.extract(options.next.tenant);
        transition next_option;
    }
    state parse_priority {
        meta.pcp = pkt.lookahead<opt_priority_t>().pcp;
        pkt.extract(options.next.priority);
        transition next_option;
    }
    state parse_trace {
        opt_trace_t option = pkt.lookahead<opt_trace_t>();
        pkt.extract(options.next.trace);
        meta.traced = true;
        meta.traceId = option.traceId;
        transition next_option;
    }
    state parse_other {
        bit<16> tl = pkt.lookahead<bit<16>>();
        verify(tl[7:0] >= 2 && tl[7:0] <= maxOtherLen, error.HeaderTooShort);
        pkt.extract(options.next.other, (bit<32>)(tl[7:0] - 2) * 8);
        transition next_option;
    }
    state next_option {
        transition select(options.lastIndex) {
            MAX_OPTIONS - 1: accept;
            default: start;
        }
    }
}

parser ShimParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    OptionParser(16) v1_options;
    OptionParser(32) v2_options;
    state start {
        transition select(pkt.lookahead<bit<16>>()) {
            ETHERTYPE_SHIM: parse_shim;
            default: parse_ethernet;
        }
    }
    state parse_shim {
        pkt.advance(16);
        pkt.extract(hdr.shim);
        transition select(hdr.shim.version, hdr.shim.count) {
            (_, 0): parse_ethernet;
            (1, _): options_v1;
            (2, _): options_v2;
            default: accept;
        }
    }
    state options_v1 {
        v1_options.apply(pkt, hdr.options, meta);
        transition parse_ethernet;
    }
    state options_v2 {
        v2_options.apply(pkt, hdr.options, meta);
        transition parse_ethernet;
    }
    state parse_ethernet {
        pkt.extract(hdr.ethernet);
        transition accept;
    }
}

control ShimControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<8>>(256, PNA_CounterType_t.PACKETS_AND_BYTES) traced;

    action uplink(PortId_t port) { send_to_port(port); }
    action unknown_tenant() { drop_packet(); }
    table tenants {
        key = { meta.tenant : exact @name("tenant"); }
        actions = { uplink; unknown_tenant; }
        const default_action = unknown_tenant();
        size = 4096;
    }

    apply {
        if (!hdr.ethernet.isValid()) {
            drop_packet();
            return;
        }
        tenants.apply();
        ostd.class_of_service = (ClassOfService_t)(bit<8>)meta.pcp;
        if (meta.traced) {
            traced.count(meta.traceId[7:0]);
        }
        hdr.shim.setInvalid();
        hdr.options[0].tenant.setInvalid();
        hdr.options[0].priority.setInvalid();
        hdr.options[0].trace.setInvalid();
        hdr.options[0].other.setInvalid();
        hdr.options[1].tenant.setInvalid();
        hdr.options[1].priority.setInvalid();
        hdr.options[1].trace.setInvalid();
        hdr.options[1].other.setInvalid();
        hdr.options[2].tenant.setInvalid();
        hdr.options[2].priority.setInvalid();
        hdr.options[2].trace.setInvalid();
        hdr.options[2].other.setInvalid();
        hdr.options[3].tenant.setInvalid();
        hdr.options[3].priority.setInvalid();
        hdr.options[3].trace.setInvalid();
        hdr.options[3].other.setInvalid();
    }
}

control ShimDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.shim);
        pkt.emit(hdr.options);
        pkt.emit(hdr.ethernet);
    }
}

PNA_NIC(ShimParser(), ShimControl(), ShimDeparser()) main;
