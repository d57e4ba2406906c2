// A BFD offload on a v1model switch. BFD control packets (single hop, UDP
// port 3784, TTL 255) of the sessions the control plane has installed are
// consumed by the switch: each refreshes the session's last-seen time in
// a register and its remote state in another; a change of the remote
// state, or a packet whose your-discriminator is unknown, is sent to the
// control plane as a digest. BFD echo packets (port 3785) are looped back
// out of their ingress port unchanged. When a data packet finds that a
// session's detection time has passed (its last-seen time is older than
// the session's multiplier times its interval), the route over that session
// fails over: the FIB entry names a primary and a backup next hop, and the
// liveness of the primary's session picks one. A direct counter per session
// counts the control packets.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> BFD_CONTROL_PORT = 3784;
const bit<16> BFD_ECHO_PORT = 3785;

typedef bit<8> session_t;
typedef bit<48> time_t;

header ethernet_h {
    bit<48> dst;
    bit<48> src;
    bit<16> ether_type;
}

header ipv4_h {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
    bit<16> total_len;
    bit<16> identification;
    bit<3>  flags;
    bit<13> frag_offset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdr_checksum;
    bit<32> src;
    bit<32> dst;
}

header udp_h {
    bit<16> src_port;
    bit<16> dst_port;
    bit<16> length;
    bit<16> checksum;
}

header bfd_h {
    bit<3>  version;
    bit<5>  diag;
    bit<2>  state;
    bit<6>  flags;
    bit<8>  detect_mult;
    bit<8>  length;
    bit<32> my_discriminator;
    bit<32> your_discriminator;
    bit<32> desired_min_tx;
    bit<32> required_min_rx;
    bit<32> required_min_echo_rx;
}

struct headers_t {
    ethernet_h ethernet;
    ipv4_h     ipv4;
    udp_h      udp;
    bfd_h      bfd;
}

struct metadata_t {
    session_t session;
    time_t    detect_time;
    bit<2>    last_state;
    bit<16>   primary;
    bit<16>   backup;
    session_t primary_session;
}

struct bfd_event_t {
    bit<32> your_discriminator;
    bit<32> my_discriminator;
    bit<2>  state;
    bit<5>  diag;
    bit<9>  port;
}

parser BfdParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 inout standard_metadata_t std_meta) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.ether_type) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.protocol) {
            17: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dst_port) {
            BFD_CONTROL_PORT: parse_bfd;
            default: accept;
        }
    }
    state parse_bfd {
        pkt.extract(hdr.bfd);
        verify(hdr.bfd.version == 1, error.NoMatch);
        transition accept;
    }
}

control BfdVerify(inout headers_t hdr, inout metadata_t meta) {
    apply { }
}

control BfdIngress(inout headers_t hdr, inout metadata_t meta,
                   inout standard_metadata_t std_meta) {
    register<time_t, session_t>(256) last_seen;
    register<bit<2>, session_t>(256) remote_state;
    direct_counter(CounterType.packets_and_bytes) control_packets;

    action consume(session_t session) {
        meta.session = session;
        control_packets.count();
        last_seen.write(session, std_meta.ingress_global_timestamp);
        remote_state.read(meta.last_state, session);
        remote_state.write(session, hdr.bfd.state);
        mark_to_drop(std_meta);
    }
    action unknown_session() {
        control_packets.count();
        digest<bfd_event_t>(1, { hdr.bfd.your_discriminator, hdr.bfd.my_discriminator,
                                 hdr.bfd.state, hdr.bfd.diag, std_meta.ingress_port });
        mark_to_drop(std_meta);
    }
    table sessions {
        key = {
            hdr.bfd.your_discriminator: exact;
            std_meta.ingress_port: exact;
        }
        actions = { consume; unknown_session; }
        const default_action = unknown_session();
        counters = control_packets;
        size = 256;
    }

    action set_routes(bit<16> primary, bit<16> backup, session_t session) {
        meta.primary = primary;
        meta.backup = backup;
        meta.primary_session = session;
    }
    action drop() {
        mark_to_drop(std_meta);
    }
    table fib {
        key = { hdr.ipv4.dst: lpm; }
        actions = { set_routes; drop; }
        const default_action = drop();
        size = 4096;
    }

    action set_detect_time(time_t detect_time) {
        meta.detect_time = detect_time;
    }
    table detect_times {
        key = { meta.primary_session: exact; }
        actions = { set_detect_time; NoAction; }
        default_action = NoAction();
        size = 256;
    }

    action set_nexthop(bit<9> port, bit<48> dmac, bit<48> smac) {
        std_meta.egress_spec = port;
        hdr.ethernet.dst = dmac;
        hdr.ethernet.src = smac;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
    }
    table nexthops {
        key = { meta.primary: exact; }
        actions = { set_nexthop; drop; }
        const default_action = drop();
        size = 1024;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            drop();
        } else if (hdr.bfd.isValid()) {
            if (hdr.ipv4.ttl != 255) {
                drop();
            } else if (sessions.apply().hit && meta.last_state != hdr.bfd.state) {
                digest<bfd_event_t>(1, { hdr.bfd.your_discriminator,
                                         hdr.bfd.my_discriminator, hdr.bfd.state,
                                         hdr.bfd.diag, std_meta.ingress_port });
            }
        } else if (hdr.udp.isValid() && hdr.udp.dst_port == BFD_ECHO_PORT) {
            std_meta.egress_spec = std_meta.ingress_port;
        } else if (hdr.ipv4.ttl > 1) {
            switch (fib.apply().action_run) {
                set_routes: {
                    time_t seen;
                    last_seen.read(seen, meta.primary_session);
                    detect_times.apply();
                    if (std_meta.ingress_global_timestamp - seen > meta.detect_time) {
                        meta.primary = meta.backup;
                    }
                    nexthops.apply();
                }
            }
        } else {
            drop();
        }
    }
}

control BfdEgress(inout headers_t hdr, inout metadata_t meta,
                  inout standard_metadata_t std_meta) {
    apply { }
}

control BfdCompute(inout headers_t hdr, inout metadata_t meta) {
    apply {
        update_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.total_len,
              hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.frag_offset, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.hdr_checksum, HashAlgorithm.csum16);
    }
}

control BfdDeparser(packet_out pkt, in headers_t hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.bfd);
    }
}

V1Switch(BfdParser(), BfdVerify(), BfdIngress(), BfdEgress(), BfdCompute(), BfdDeparser()) main;
