// In-network aggregation of gradients for distributed training, on the
// PNA NIC of a parameter node. Workers send UDP packets to the service's
// ports with an aggregation header (job, pool version, slot, worker,
// exponent) followed by one to four signed 32-bit values. Each job owns a
// range of slots in the register arrays; a slot adds up the contributions
// of the job's workers, keeps the bitmap of those that have contributed
// and their count, and the largest exponent. When the last worker's
// values arrive, the packet leaves with the sums as the result, to the
// job's group address, through one port and the job's mirror session. A
// worker that sends the same slot again (its result was lost) gets the
// stored result back by itself when the slot is complete, and is ignored
// when it is not. Slots come in two versions used in turn: the first
// contribution to one version clears the other. Workers are admitted per
// job by address, policed per job, and their attachment port is learnt.
// Other traffic is routed; the IPv4 checksum is checked on the way in and
// written again on the way out.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> SERVICE_PORTS = 0xbee0;
const bit<4>  AGG_VERSION = 1;
const bit<8>  FLAG_RESULT = 0x80;
#define LANES 4
#define CELLS 8192

typedef bit<13> Cell_t;
typedef bit<8>  JobId_t;
typedef bit<32> Ipv4Addr_t;

error { Ipv4Checksum }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }

header ipv4_t {
    bit<4>     version;
    bit<4>     ihl;
    bit<8>     diffserv;
    bit<16>    totalLen;
    bit<16>    identification;
    bit<3>     flags;
    bit<13>    fragOffset;
    bit<8>     ttl;
    bit<8>     protocol;
    bit<16>    hdrChecksum;
    Ipv4Addr_t srcAddr;
    Ipv4Addr_t dstAddr;
}

header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }

header agg_t {
    bit<4>  protoVersion;
    bit<3>  reserved;
    bit<1>  poolVersion;
    bit<8>  flags;
    JobId_t job;
    bit<8>  worker;
    bit<12> slot;
    bit<4>  nvals;
    bit<8>  exponent;
}

header value_t { int<32> v; }

struct headers_t {
    ethernet_t     eth;
    ipv4_t         ipv4;
    udp_t          udp;
    agg_t          agg;
    value_t[LANES] vals;
}

enum bit<8> Outcome_t {
    ROUTED = 0, NO_ROUTE = 1, UNKNOWN_JOB = 2, NOT_A_WORKER = 3, POLICED = 4,
    ABSORBED = 5, COMPLETED = 6, RESENT = 7, DUPLICATE = 8, BAD_PACKET = 9
}

struct job_t {
    bit<8>            workers;
    bit<12>           slot_base;
    Ipv4Addr_t        group;
    Ipv4Addr_t        service_addr;
    PortId_t          first_port;
    MirrorSessionId_t other_ports;
}

// What a learnt worker endpoint keeps.
struct endpoint_t {
    PortId_t port;
}

struct metadata_t {
    job_t     job;
    bit<32>   worker_bit;
    bit<4>    left;
    bool      moved;
    Outcome_t outcome;
}

parser AggParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ip_sum;

    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        ip_sum.clear();
        ip_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                     hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                     hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                     hdr.ipv4.hdrChecksum, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        verify(ip_sum.get() == 0, error.Ipv4Checksum);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            SERVICE_PORTS &&& 0xfff0: check_agg;
            default: accept;
        }
    }
    // Packets of another protocol version or value count pass as plain
    // traffic.
    state check_agg {
        agg_t peek = pkt.lookahead<agg_t>();
        transition select(peek.protoVersion, peek.nvals) {
            (AGG_VERSION, 1 .. LANES): parse_agg;
            default: accept;
        }
    }
    state parse_agg {
        pkt.extract(hdr.agg);
        meta.left = hdr.agg.nvals;
        transition parse_value;
    }
    state parse_value {
        pkt.extract(hdr.vals.next);
        meta.left = meta.left - 1;
        transition select(meta.left) {
            0: accept;
            default: parse_value;
        }
    }
}

control AggControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<int<32>, Cell_t>(CELLS) lane0;
    Register<int<32>, Cell_t>(CELLS) lane1;
    Register<int<32>, Cell_t>(CELLS) lane2;
    Register<int<32>, Cell_t>(CELLS) lane3;
    Register<bit<32>, Cell_t>(CELLS) contributors;
    Register<bit<8>, Cell_t>(CELLS) counts;
    Register<bit<8>, Cell_t>(CELLS) exponents;
    Meter<JobId_t>(256, PNA_MeterType_t.PACKETS) job_rate;
    Counter<bit<64>, Outcome_t>(16, PNA_CounterType_t.PACKETS_AND_BYTES) outcomes;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) worker_traffic;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) port_hash;

    action job(bit<8> workers, bit<12> slot_base, Ipv4Addr_t group,
               Ipv4Addr_t service_addr, PortId_t first_port, MirrorSessionId_t other_ports) {
        meta.job = { workers, slot_base, group, service_addr, first_port, other_ports };
    }
    action unknown_job() { meta.outcome = Outcome_t.UNKNOWN_JOB; }
    table jobs {
        key = {
            hdr.agg.job      : exact @name("job");
            hdr.ipv4.dstAddr : exact @name("service");
        }
        actions = { job; unknown_job; }
        const default_action = unknown_job();
        size = 256;
    }

    action worker(bit<32> bit_mask) {
        worker_traffic.count();
        meta.worker_bit = bit_mask;
    }
    action not_a_worker() {
        worker_traffic.count();
        meta.outcome = Outcome_t.NOT_A_WORKER;
    }
    table workers {
        key = {
            hdr.agg.job      : exact @name("job");
            hdr.agg.worker   : exact @name("worker");
            hdr.ipv4.srcAddr : exact @name("address");
        }
        actions = { worker; not_a_worker; }
        const default_action = not_a_worker();
        pna_direct_counter = worker_traffic;
        size = 8192;
    }

    // Where each worker is attached; a move is reported.
    action endpoint(PortId_t port) {
        meta.moved = port != istd.input_port;
        restart_expire_timer();
    }
    action learn_endpoint() {
        endpoint_t e = { port = istd.input_port };
        add_entry("endpoint", e, (ExpireTimeProfileId_t)3);
    }
    @noWarn("ignore-prop")
    table endpoints {
        key = {
            hdr.agg.job     : exact @name("job");
            hdr.agg.worker  : exact @name("worker");
            hdr.eth.srcAddr : exact @name("mac");
        }
        actions = { @tableonly endpoint; @defaultonly learn_endpoint; }
        const default_action = learn_endpoint();
        add_on_miss = true;
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = 8192;
    }

    action next_hop(bit<48> router_mac, bit<48> neighbour_mac, PortId_t port) {
        hdr.eth.srcAddr = router_mac;
        hdr.eth.dstAddr = neighbour_mac;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        send_to_port(port);
    }
    action no_route() { meta.outcome = Outcome_t.NO_ROUTE; }
    table routes {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { next_hop; no_route; }
        default_action = no_route();
        size = 4096;
    }

    // Which packets the service takes: plain contributions only; results
    // that come back in, and the reserved bits set, are refused.
    action contribution() {}
    action malformed() { meta.outcome = Outcome_t.BAD_PACKET; }
    table agg_kinds {
        key = {
            hdr.agg.flags    : ternary @name("flags");
            hdr.agg.reserved : ternary @name("reserved");
        }
        actions = { contribution; malformed; }
        const default_action = malformed();
        const entries = {
            (FLAG_RESULT &&& FLAG_RESULT, _) : malformed();
            (_, 0) : contribution();
        }
        size = 4;
    }

    action as_result() {
        hdr.agg.flags = hdr.agg.flags | FLAG_RESULT;
        hdr.ipv4.srcAddr = meta.job.service_addr;
        hdr.ipv4.dstAddr = meta.job.group;
        hdr.ipv4.ttl = 64;
        hdr.udp.checksum = 0;
        hdr.udp.srcPort = port_hash.get_hash(SERVICE_PORTS,
            { hdr.agg.job, hdr.agg.slot }, 16w16);
        hdr.eth.dstAddr = 24w0x01005e ++ 1w0 ++ meta.job.group[22:0];
    }

    apply {
        meta.outcome = Outcome_t.ROUTED;
        if (!hdr.agg.isValid()) {
            if (hdr.ipv4.isValid() && istd.parser_error == error.NoError && hdr.ipv4.ttl > 1) {
                routes.apply();
            } else {
                meta.outcome = Outcome_t.NO_ROUTE;
            }
            outcomes.count(meta.outcome);
            if (meta.outcome != Outcome_t.ROUTED) {
                drop_packet();
            }
            return;
        }
        agg_kinds.apply();
        if (meta.outcome == Outcome_t.ROUTED) {
            jobs.apply();
        }
        if (meta.outcome == Outcome_t.ROUTED) {
            workers.apply();
        }
        if (meta.outcome == Outcome_t.ROUTED) {
            if (job_rate.execute(hdr.agg.job) == PNA_MeterColor_t.RED) {
                meta.outcome = Outcome_t.POLICED;
            }
        }
        if (meta.outcome != Outcome_t.ROUTED) {
            outcomes.count(meta.outcome);
            drop_packet();
            return;
        }
        if (endpoints.apply().hit && meta.moved) {
            mirror_packet((MirrorSlotId_t)1, PNA_MIRROR_SESSION_TO_CPU);
        }

        bit<12> slot = meta.job.slot_base + hdr.agg.slot;
        Cell_t cell = hdr.agg.poolVersion ++ slot;
        Cell_t shadow = ~hdr.agg.poolVersion ++ slot;
        bit<32> seen = contributors.read(cell);
        bit<8> count = counts.read(cell);

        if ((seen & meta.worker_bit) != 0) {
            if (count != meta.job.workers) {
                outcomes.count(Outcome_t.DUPLICATE);
                drop_packet();
                return;
            }
            // A resend of a completed slot: the stored result, back to it.
            hdr.vals[0].v = lane0.read(cell);
            if (hdr.vals[1].isValid()) { hdr.vals[1].v = lane1.read(cell); }
            if (hdr.vals[2].isValid()) { hdr.vals[2].v = lane2.read(cell); }
            if (hdr.vals[3].isValid()) { hdr.vals[3].v = lane3.read(cell); }
            hdr.agg.exponent = exponents.read(cell);
            Ipv4Addr_t requester = hdr.ipv4.srcAddr;
            bit<48> requester_mac = hdr.eth.srcAddr;
            as_result();
            hdr.ipv4.dstAddr = requester;
            hdr.eth.dstAddr = requester_mac;
            send_to_port(istd.input_port);
            outcomes.count(Outcome_t.RESENT);
            return;
        }

        bool first = seen == 0;
        if (first) {
            // The other version's slot is free for the next round.
            contributors.write(shadow, 0);
            counts.write(shadow, 0);
        }
        count = count + 1;
        contributors.write(cell, seen | meta.worker_bit);
        counts.write(cell, count);
        bit<8> e = exponents.read(cell);
        if (first || hdr.agg.exponent > e) {
            exponents.write(cell, hdr.agg.exponent);
        } else {
            hdr.agg.exponent = e;
        }

        int<32> acc;
        acc = lane0.read(cell);
        acc = first ? hdr.vals[0].v : acc + hdr.vals[0].v;
        lane0.write(cell, acc);
        hdr.vals[0].v = acc;
        if (hdr.vals[1].isValid()) {
            acc = lane1.read(cell);
            acc = first ? hdr.vals[1].v : acc + hdr.vals[1].v;
            lane1.write(cell, acc);
            hdr.vals[1].v = acc;
        }
        if (hdr.vals[2].isValid()) {
            acc = lane2.read(cell);
            acc = first ? hdr.vals[2].v : acc + hdr.vals[2].v;
            lane2.write(cell, acc);
            hdr.vals[2].v = acc;
        }
        if (hdr.vals[3].isValid()) {
            acc = lane3.read(cell);
            acc = first ? hdr.vals[3].v : acc + hdr.vals[3].v;
            lane3.write(cell, acc);
            hdr.vals[3].v = acc;
        }

        if (count == meta.job.workers) {
            as_result();
            send_to_port(meta.job.first_port);
            mirror_packet((MirrorSlotId_t)0, meta.job.other_ports);
            outcomes.count(Outcome_t.COMPLETED);
        } else {
            outcomes.count(Outcome_t.ABSORBED);
            drop_packet();
        }
    }
}

control AggDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;

    apply {
        ip_sum.clear();
        ip_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                     hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                     hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                     hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ip_sum.get();
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.agg);
        pkt.emit(hdr.vals);
    }
}

PNA_NIC(AggParser(), AggControl(), AggDeparser()) main;
