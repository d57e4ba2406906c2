// The sequencer of an ordered unreliable multicast, on the NIC of the
// host that fronts a replicated service (in the style of consensus
// protocols that let the network order requests). Clients send requests
// in UDP to the group's service address and port; each carries an OUM
// header naming the group. The sequencer stamps the request with the
// group's session number and the next sequence number of that group, and
// sends it to the group's multicast address on the replica network, where
// every replica receives the same order; a replica that sees a gap in the
// sequence numbers knows it missed a request.
//
// The controller starts a new session when it moves the sequencer; the
// sequence then starts again at 1 (the register keeps the session each
// counter belongs to). Requests for groups the sequencer does not serve,
// and packets whose header claims it was stamped already, are passed to
// the host. The replica network side is chosen per group by a second
// table, which also gives the multicast MAC address. The UDP checksum of a
// stamped request is cleared, as IPv4 allows, since the NIC does not sum
// the payload.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> OUM_MAGIC = 0x4f55;     // "OU"
const bit<8>  OUM_VERSION = 1;

typedef bit<16> GroupId_t;
typedef bit<8>  GroupIdx_t;

const PortId_t CLIENT_UPLINK = (PortId_t) 32w0;
const PortId_t HOST_VPORT = (PortId_t) 32w0x100;

error { BadOumVersion }

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header oum_t {
    bit<16>   magic;
    bit<8>    version;
    bit<1>    stamped;
    bit<7>    reserved;
    GroupId_t group;
    bit<16>   session;
    bit<64>   sequence;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    oum_t      oum;
}

struct metadata_t {
    GroupIdx_t group;
    bit<16>    session;
    bit<32>    multicastAddr;
    bit<64>    sequence;
    bit<8>     origTtl;
    bit<32>    origDst;
}

parser OumParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        meta.origTtl = hdr.ipv4.ttl;
        meta.origDst = hdr.ipv4.dstAddr;
        transition select(hdr.ipv4.ihl, hdr.ipv4.flags[0:0], hdr.ipv4.fragOffset,
                          hdr.ipv4.protocol) {
            (5, 0, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(pkt.lookahead<bit<16>>()) {
            OUM_MAGIC: parse_oum;
            default: accept;
        }
    }
    state parse_oum {
        pkt.extract(hdr.oum);
        verify(hdr.oum.version == OUM_VERSION, error.BadOumVersion);
        transition accept;
    }
}

control OumControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) group_requests;
    Register<bit<64>, GroupIdx_t>(256) next_sequence;
    Register<bit<16>, GroupIdx_t>(256) sequence_session;

    // --- Groups this sequencer serves --------------------------------------
    action sequence_group(GroupIdx_t index, bit<16> session, bit<32> multicast_addr) {
        group_requests.count();
        meta.group = index;
        meta.session = session;
        meta.multicastAddr = multicast_addr;
    }
    action not_sequenced() {
        group_requests.count();
    }
    table groups {
        key = {
            hdr.ipv4.dstAddr : exact @name("service_addr");
            hdr.udp.dstPort  : exact @name("service_port");
            hdr.oum.group    : exact @name("group");
        }
        actions = { sequence_group; not_sequenced; }
        const default_action = not_sequenced();
        pna_direct_counter = group_requests;
        size = 256;
    }

    // --- The replica network ---------------------------------------------
    action to_replicas(PortId_t port, bit<48> multicast_mac, bit<48> sequencer_mac) {
        hdr.ethernet.dstAddr = multicast_mac;
        hdr.ethernet.srcAddr = sequencer_mac;
        send_to_port(port);
    }
    action to_host() {
        send_to_port(HOST_VPORT);
    }
    table replica_network {
        key = { meta.group : exact @name("group"); }
        actions = { to_replicas; to_host; }
        const default_action = to_host();
        size = 256;
    }

    // Takes the group's next sequence number; a new session starts the
    // count over.
    action next_in_session() {
        bit<64> seq = next_sequence.read(meta.group);
        bit<16> owner = sequence_session.read(meta.group);
        seq = owner == meta.session ? seq + 1 : 64w1;
        next_sequence.write(meta.group, seq);
        sequence_session.write(meta.group, meta.session);
        meta.sequence = seq;
    }

    action stamp() {
        hdr.oum.stamped = 1;
        hdr.oum.session = meta.session;
        hdr.oum.sequence = meta.sequence;
        hdr.ipv4.dstAddr = meta.multicastAddr;
        // Multicast on the replica network stays in its segment.
        hdr.ipv4.ttl = 1;
        hdr.udp.checksum = 0;
    }

    apply {
        if (istd.input_port != CLIENT_UPLINK) {
            // Replies of the replicas and the host's own traffic.
            send_to_port(CLIENT_UPLINK);
            return;
        }
        if (!hdr.oum.isValid() || istd.parser_error != error.NoError
                || hdr.oum.stamped == 1) {
            send_to_port(HOST_VPORT);
            return;
        }
        switch (groups.apply().action_run) {
            sequence_group: {
                next_in_session();
                stamp();
                replica_network.apply();
            }
            not_sequenced: {
                send_to_port(HOST_VPORT);
            }
        }
    }
}

control OumDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4_sum;
    apply {
        // Stamping changes the destination and the TTL: swap those words
        // in the sum, which leaves every other header as it came.
        ipv4_sum.set_state(~hdr.ipv4.hdrChecksum);
        ipv4_sum.subtract({ meta.origTtl, hdr.ipv4.protocol, meta.origDst });
        ipv4_sum.add({ hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipv4_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.oum);
    }
}

PNA_NIC(OumParser(), OumControl(), OumDeparser()) main;
