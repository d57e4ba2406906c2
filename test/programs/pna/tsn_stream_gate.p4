// Per-stream filtering and policing on the host-side NIC of a TSN bridge,
// for the control engineers of a production cell. Controllers and I/O
// devices exchange cyclic process data in IPv4/UDP frames that carry the
// stream's VLAN and priority in one or two tags; the outer tag names the
// stream. A frame is first identified as a stream by its destination MAC
// and VLAN, and by its priority where the stream claims one. The stream's
// filter then checks the packet's IPv4 length against the filter's
// maximum (a range per filter), lets it through the filter's gate only in the windows
// of the cell's 1024 us cycle that the gate schedule opens, and meters it
// against the filter's reserved rate: a yellow frame gets its drop-eligible
// bit set, a red one is discarded. An oversize frame, where the filter says
// so, blocks its filter until the control plane clears the latch in a
// register. Refusals are tallied per filter and reason. A frame that passes
// leaves with the gate's internal priority as class of service, on the
// port the bridge table gives; frames of no stream are bridged as best
// effort.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4  = 0x0800;
const bit<16> ETHERTYPE_CTAG  = 0x8100;
const bit<16> ETHERTYPE_STAG  = 0x88a8;
const PortId_t CPU_PORT       = (PortId_t) 32w0xfffffffd;
const PortId_t DISCARD_VPORT  = (PortId_t) 32w0x1ff;

typedef bit<16> StreamHandle_t;
typedef bit<10> FilterId_t;
typedef bit<8>  GateId_t;
typedef bit<10> CyclePhase_t;    // microseconds into the cycle

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }

header ipv4_t {
    bit<4>  version;  bit<4> ihl;  bit<8> diffserv;  bit<16> totalLen;
    bit<16> identification;  bit<3> flags;  bit<13> fragOffset;
    bit<8>  ttl;  bit<8> protocol;  bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t[2]  vlan;
    ipv4_t     ipv4;
}

struct metadata_t {
    bit<12>          vid;
    bit<3>           pcp;
    StreamHandle_t   stream;
    FilterId_t       filter;
    GateId_t         gate;
    bit<1>           blockOversize;
    bit<3>           ipv;
    CyclePhase_t     phase;
    PNA_MeterColor_t colour;
}

parser StreamParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_STAG: parse_vlan;
            ETHERTYPE_CTAG: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    // A third tag overflows the stack, and the frame is refused.
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_CTAG: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
}

// One tally per filter, for one reason of refusal.
control Tally(in FilterId_t filter) {
    Register<bit<32>, FilterId_t>(1024) frames;
    apply {
        frames.write(filter, frames.read(filter) + 1);
    }
}

control StreamControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) stream_frames;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) filter_frames;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) gate_passed;
    DirectMeter(PNA_MeterType_t.BYTES) flow_meter;
    Register<bit<1>, FilterId_t>(1024) blocked;
    Tally() oversize_tally;
    Tally() gate_closed_tally;
    Tally() red_tally;
    Tally() blocked_tally;

    action discard() { send_to_port(DISCARD_VPORT); }

    // --- Stream identification -------------------------------------------
    action stream(StreamHandle_t handle) { meta.stream = handle; }
    action best_effort() { }
    table stream_identification {
        key = {
            hdr.ethernet.dst: exact    @name("dst_mac");
            meta.vid:         exact    @name("vid");
            meta.pcp:         optional @name("pcp");
        }
        actions = { stream; best_effort; }
        const default_action = best_effort();
        pna_direct_counter = stream_frames;
        size = 2048;
    }

    // --- The stream's filter, its maximum size, its gate -----------------
    action filter(FilterId_t filter_id, GateId_t gate_id, bit<1> block_oversize) {
        meta.filter = filter_id;
        meta.gate = gate_id;
        meta.blockOversize = block_oversize;
    }
    table stream_filters {
        key = {
            meta.stream: exact    @name("stream_handle");
            meta.pcp:    optional @name("pcp");
        }
        actions = { filter; NoAction; }
        const default_action = NoAction();
        pna_direct_counter = filter_frames;
        size = 1024;
    }

    // An entry per filter holds the sizes it lets through.
    table max_sdu {
        key = {
            meta.filter:       exact @name("filter");
            hdr.ipv4.totalLen: range @name("sdu");
        }
        actions = { NoAction; }
        const default_action = NoAction();
        size = 1024;
    }

    action open(bit<3> ipv) { meta.ipv = ipv; }
    action open_as_tagged() { meta.ipv = meta.pcp; }
    action closed() { }
    table gate_schedule {
        key = {
            meta.gate:  exact @name("gate");
            meta.phase: range @name("phase");
        }
        actions = { open; open_as_tagged; @defaultonly closed; }
        const default_action = closed();
        pna_direct_counter = gate_passed;
        size = 4096;
    }

    // The filter's reserved rate, once the frame is through its gate.
    action metered() { meta.colour = flow_meter.execute(); }
    table flow_meters {
        key = { meta.filter: exact @name("filter"); }
        actions = { metered; NoAction; }
        const default_action = NoAction();
        pna_direct_meter = flow_meter;
        size = 1024;
    }

    // --- Bridging ---------------------------------------------------------
    action to_port(PortId_t port) { send_to_port(port); }
    action to_cpu() { send_to_port(CPU_PORT); }
    table bridge {
        key = {
            hdr.ethernet.dst: exact @name("dst_mac");
            meta.vid:         exact @name("vid");
        }
        actions = { to_port; to_cpu; }
        const default_action = to_cpu();
        size = 8192;
    }

    apply {
        meta.colour = PNA_MeterColor_t.GREEN;
        meta.vid = 0;
        meta.pcp = 0;
        if (istd.parser_error != error.NoError) {
            discard();
            exit;
        }
        if (hdr.vlan[0].isValid()) {
            meta.vid = hdr.vlan[0].vid;
            meta.pcp = hdr.vlan[0].pcp;
        }
        meta.phase = ((TimestampUint_t) istd.timestamp)[9:0];

        if (hdr.ipv4.isValid() && stream_identification.apply().hit &&
                stream_filters.apply().hit) {
            if (blocked.read(meta.filter) == 1) {
                blocked_tally.apply(meta.filter);
                discard();
                exit;
            }
            if (!max_sdu.apply().hit) {
                oversize_tally.apply(meta.filter);
                if (meta.blockOversize == 1) {
                    blocked.write(meta.filter, 1);
                }
                discard();
                exit;
            }
            if (!gate_schedule.apply().hit) {
                gate_closed_tally.apply(meta.filter);
                discard();
                exit;
            }
            flow_meters.apply();
            if (meta.colour == PNA_MeterColor_t.RED) {
                red_tally.apply(meta.filter);
                discard();
                exit;
            }
            if (meta.colour == PNA_MeterColor_t.YELLOW && hdr.vlan[0].isValid()) {
                hdr.vlan[0].dei = 1;
            }
            ostd.class_of_service = (ClassOfService_t) (ClassOfServiceUint_t) (5w0 ++ meta.ipv);
        }
        bridge.apply();
    }
}

control StreamDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(StreamParser(), StreamControl(), StreamDeparser()) main;
