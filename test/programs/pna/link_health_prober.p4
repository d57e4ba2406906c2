// Link-health prober: stamps host probes, reflects peer probes and keeps per-
// link round-trip time, jitter and loss in registers.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP      = 17;
const bit<16> PROBE_PORT     = 47000;
const bit<8>  PROBE_REQUEST  = 1;
const bit<8>  PROBE_REPLY    = 2;
const PortIdUint_t FIRST_HOST_PORT = 0x100;
const PortId_t MONITOR_PORT = (PortId_t) 32w0x1ff;

typedef bit<48> mac_t;
typedef bit<32> ip4_t;
typedef bit<8>  LinkSlot_t;

header ethernet_t {
    mac_t   dst;
    mac_t   src;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
    bit<16> totalLen;
    bit<16> identification;
    bit<3>  flags;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    ip4_t   src;
    ip4_t   dst;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header probe_t {
    bit<8>  kind;
    bit<8>  flags;
    bit<16> linkId;
    bit<32> seq;
    bit<64> txStamp;     // when the sender's NIC sent the request
    bit<64> rxStamp;     // when the reflecting NIC received it
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    probe_t    probe;
}

// Smoothed values are kept scaled by 8, as TCP does.
struct link_stats_t {
    bit<32> srtt;
    bit<32> rttvar;
}

struct metadata_t {
    bool         fromHost;
    LinkSlot_t   slot;
    bit<32>      rtt;
    bit<32>      lost;
    link_stats_t stats;
    bit<2>       health;
}

parser ProberParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            PROBE_PORT: parse_probe;
            default: accept;
        }
    }
    state parse_probe {
        pkt.extract(hdr.probe);
        transition accept;
    }
}

// The smoothed round-trip time and its variation, updated from one sample.
void update_rtt(inout link_stats_t s, in bit<32> sample) {
    if (s.srtt == 0) {
        s.srtt = sample << 3;
        s.rttvar = sample << 1;
        return;
    }
    bit<32> err = sample - (s.srtt >> 3);
    bit<32> abs_err = (sample > (s.srtt >> 3)) ? err : (s.srtt >> 3) - sample;
    s.srtt = s.srtt + err;
    s.rttvar = s.rttvar - (s.rttvar >> 2) + abs_err;
}

// Turns a packet around towards the address it came from.
void swap_endpoints(inout ethernet_t eth, inout ipv4_t ip, inout udp_t udp) {
    mac_t m = eth.dst;
    eth.dst = eth.src;
    eth.src = m;
    ip4_t a = ip.dst;
    ip.dst = ip.src;
    ip.src = a;
    ip.ttl = 64;
    bit<16> p = udp.dstPort;
    udp.dstPort = udp.srcPort;
    udp.srcPort = p;
    udp.checksum = 0;
}

control ProberControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, LinkSlot_t>(256) next_seq;
    Register<bit<32>, LinkSlot_t>(256) expected_seq;
    Register<bit<32>, LinkSlot_t>(256) last_rtt;
    Register<bit<32>, LinkSlot_t>(256) srtt;
    Register<bit<32>, LinkSlot_t>(256) rttvar;
    Register<bit<32>, LinkSlot_t>(256) loss;
    Register<bit<64>, LinkSlot_t>(256) last_seen;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) slot_hash;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) health_hits;

    // The link a probe belongs to: its id together with the two addresses.
    action pick_slot() {
        bit<16> h = slot_hash.get_hash({ hdr.probe.linkId, hdr.ipv4.src, hdr.ipv4.dst });
        meta.slot = h[7:0];
    }

    action to_port(PortId_t port) {
        send_to_port(port);
    }
    table link_egress {
        key = { hdr.probe.linkId : exact @name("link_id"); }
        actions = { to_port; NoAction; }
        const default_action = NoAction();
        size = 256;
    }

    action healthy() {
        meta.health = 0;
    }
    action degraded() {
        meta.health = 1;
    }
    action failing() {
        meta.health = 2;
    }
    // Round-trip time in microseconds and probes lost since the last reply.
    table health {
        key = {
            meta.rtt  : range   @name("rtt_us");
            meta.lost : ternary @name("lost");
        }
        actions = { healthy; degraded; failing; }
        const entries = {
            (0 .. 499, 0 &&& 0xfffffffc)      : healthy();
            (0 .. 1999, 0 &&& 0xfffffff0)     : degraded();
            (2000 .. 0xffffffff, 0 &&& 0)     : failing();
        }
        const default_action = failing();
        pna_direct_counter = health_hits;
    }

    apply {
        if (!hdr.probe.isValid() || hdr.ipv4.ttl == 0) {
            return;
        }
        meta.fromHost = (PortIdUint_t) istd.input_port >= FIRST_HOST_PORT;
        pick_slot();
        bit<64> now = (bit<64>) (TimestampUint_t) istd.timestamp;

        if (meta.fromHost) {
            if (hdr.probe.kind != PROBE_REQUEST) {
                return;
            }
            // A request from the host prober: number and stamp it.
            bit<32> seq = next_seq.read(meta.slot);
            next_seq.write(meta.slot, seq + 1);
            hdr.probe.seq = seq;
            hdr.probe.txStamp = now;
            hdr.probe.rxStamp = 0;
            link_egress.apply();
            return;
        }

        if (hdr.probe.kind == PROBE_REQUEST) {
            // The peer's request: reflect it with our receive stamp.
            hdr.probe.kind = PROBE_REPLY;
            hdr.probe.rxStamp = now;
            swap_endpoints(hdr.ethernet, hdr.ipv4, hdr.udp);
            send_to_port(istd.input_port);
            return;
        }

        // A reply to one of our requests.
        bit<64> elapsed = now - hdr.probe.txStamp;
        meta.rtt = elapsed[63:32] != 0 ? 32w0xffffffff : elapsed[31:0];
        last_rtt.write(meta.slot, meta.rtt);
        last_seen.write(meta.slot, now);

        bit<32> expected = expected_seq.read(meta.slot);
        meta.lost = hdr.probe.seq > expected ? hdr.probe.seq - expected : 0;
        expected_seq.write(meta.slot, hdr.probe.seq + 1);
        loss.write(meta.slot, loss.read(meta.slot) + meta.lost);

        meta.stats.srtt = srtt.read(meta.slot);
        meta.stats.rttvar = rttvar.read(meta.slot);
        update_rtt(meta.stats, meta.rtt);
        srtt.write(meta.slot, meta.stats.srtt);
        rttvar.write(meta.slot, meta.stats.rttvar);

        switch (health.apply().action_run) {
            healthy: {
                send_to_port((PortId_t) FIRST_HOST_PORT);
            }
            degraded: {
                hdr.probe.flags = hdr.probe.flags | 0x01;
                send_to_port((PortId_t) FIRST_HOST_PORT);
            }
            failing: {
                hdr.probe.flags = hdr.probe.flags | 0x02;
                send_to_port(MONITOR_PORT);
            }
        }
    }
}

control ProberDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos,
                 hdr.ipv4.totalLen, hdr.ipv4.identification,
                 hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                 hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.probe);
    }
}

PNA_NIC(ProberParser(), ProberControl(), ProberDeparser()) main;
