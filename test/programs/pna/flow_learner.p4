// A flow cache that learns in the data path on the PNA NIC. A Bloom filter
// of two hashed bit arrays spots the first packet of a flow: it is counted
// and copied to the controller's session. The flow table adds a missing
// flow from its default action, with a flow id from a register and an
// expiry profile that a rule table picks from the protocol and the TCP
// flags; each later packet of a known flow gives its entry the expiry of
// that packet, so that a FIN or RST shortens the flow's life. Every packet
// is first checked against the rules of its source zone, which carry
// ternary and range keys; a packet that comes back from recirculation
// skips the learning.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_ICMP = 1;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

const bit<8> TCP_FIN = 0x01;
const bit<8> TCP_SYN = 0x02;
const bit<8> TCP_RST = 0x04;

// Expiry profiles the controller sets up.
const ExpireTimeProfileId_t EXPIRE_TCP_OPENING = (ExpireTimeProfileId_t) 1;
const ExpireTimeProfileId_t EXPIRE_TCP_OPEN = (ExpireTimeProfileId_t) 2;
const ExpireTimeProfileId_t EXPIRE_TCP_CLOSING = (ExpireTimeProfileId_t) 3;
const ExpireTimeProfileId_t EXPIRE_UDP = (ExpireTimeProfileId_t) 4;
const ExpireTimeProfileId_t EXPIRE_OTHER = (ExpireTimeProfileId_t) 5;

const MirrorSlotId_t FIRST_SLOT = (MirrorSlotId_t) 0;
const MirrorSessionId_t CONTROLLER_SESSION = (MirrorSessionId_t) 3;

typedef bit<12> BloomCell_t;
#define BLOOM_CELLS 4096

enum bit<8> FlowEvent_t {
    FIRST     = 0,
    LEARNT    = 1,
    KNOWN     = 2,
    CLOSING   = 3,
    ZONE_DENY = 4
}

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

header tcp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header icmp_t {
    bit<8>  type;
    bit<8>  code;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    tcp_t      tcp;
    udp_t      udp;
    icmp_t     icmp;
}

struct metadata_t {
    bit<16>               srcPort;
    bit<16>               dstPort;
    bit<8>                tcpFlags;
    bool                  recirculated;
    FlowId_t              flowId;
    bit<8>                zone;
    ExpireTimeProfileId_t profile;
}

// What a learnt entry keeps: the flow's id and zone.
struct flow_data_t {
    FlowId_t id;
    bit<8>   zone;
}

parser LearnParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.recirculated = istd.recirculated;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.ihl >= 5, error.HeaderTooShort);
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_tcp;
            (0, PROTO_UDP): parse_udp;
            (0, PROTO_ICMP): parse_icmp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        meta.srcPort = hdr.tcp.srcPort;
        meta.dstPort = hdr.tcp.dstPort;
        meta.tcpFlags = hdr.tcp.flags;
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.srcPort = hdr.udp.srcPort;
        meta.dstPort = hdr.udp.dstPort;
        transition accept;
    }
    state parse_icmp {
        pkt.extract(hdr.icmp);
        // The type and code stand for the ports of an ICMP "flow".
        meta.srcPort = hdr.icmp.type ++ hdr.icmp.code;
        transition accept;
    }
}

// A Bloom filter: whether every cell of the key was set already, after
// setting them all.
control Bloom<K>(in K key, out bool seen) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) h0;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) h1;
    Register<bit<1>, BloomCell_t>(BLOOM_CELLS) bits0;
    Register<bit<1>, BloomCell_t>(BLOOM_CELLS) bits1;

    apply {
        BloomCell_t c0 = h0.get_hash(key)[11:0];
        BloomCell_t c1 = h1.get_hash(key)[11:0];
        bit<1> b0 = bits0.read(c0);
        bit<1> b1 = bits1.read(c1);
        seen = (b0 & b1) == 1;
        bits0.write(c0, 1);
        bits1.write(c1, 1);
    }
}

control LearnControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Bloom<tuple<bit<32>, bit<32>, bit<8>, bit<16>, bit<16>>>() first_packet;
    Counter<bit<64>, FlowEvent_t>(8, PNA_CounterType_t.PACKETS) events;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) flow_traffic;
    Register<bit<32>, bit<1>>(1) next_flow_id;

    // --- The expiry profile of a packet's flow ---------------------------
    action profile(ExpireTimeProfileId_t id) {
        meta.profile = id;
    }
    table flow_profile {
        key = {
            hdr.ipv4.protocol : exact @name("proto");
            meta.tcpFlags     : ternary @name("flags");
        }
        actions = { profile; }
        const default_action = profile(EXPIRE_OTHER);
        // The first rule that matches wins: a closing flow lives a short
        // while, an opening one until its handshake ends.
        const entries = {
            (PROTO_TCP, TCP_RST &&& TCP_RST) : profile(EXPIRE_TCP_CLOSING);
            (PROTO_TCP, TCP_FIN &&& TCP_FIN) : profile(EXPIRE_TCP_CLOSING);
            (PROTO_TCP, TCP_SYN &&& TCP_SYN) : profile(EXPIRE_TCP_OPENING);
            (PROTO_TCP, _) : profile(EXPIRE_TCP_OPEN);
            (PROTO_UDP, _) : profile(EXPIRE_UDP);
        }
        size = 16;
    }

    // --- The flow cache ---------------------------------------------------
    // A known flow's entry takes the expiry of its latest packet.
    action known(FlowId_t id, bit<8> zone) {
        flow_traffic.count();
        meta.flowId = id;
        meta.zone = zone;
        set_entry_expire_time(meta.profile);
    }
    // The target runs no call under a condition in an action: every miss
    // learns its flow.
    action learn() {
        flow_traffic.count();
        // The target allocates no flow ids: a register hands them out.
        bit<32> id = next_flow_id.read(0);
        next_flow_id.write(0, id + 1);
        meta.flowId = (FlowId_t)id;
        flow_data_t data = { id = meta.flowId, zone = meta.zone };
        add_entry("known", data, meta.profile);
    }
    @noWarn("ignore-prop")
    table flows {
        key = {
            hdr.ipv4.srcAddr  : exact @name("src");
            hdr.ipv4.dstAddr  : exact @name("dst");
            hdr.ipv4.protocol : exact @name("proto");
            meta.srcPort      : exact @name("sport");
            meta.dstPort      : exact @name("dport");
        }
        actions = { @tableonly known; @defaultonly learn; }
        const default_action = learn;
        add_on_miss = true;
        // The controller hears of each idle flow and deletes it.
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        pna_direct_counter = flow_traffic;
        size = 1 << 16;
    }

    // Which packets of a known TCP flow end it.
    action closing() {}
    table tcp_state {
        key = { meta.tcpFlags : ternary @name("flags"); }
        actions = { closing; NoAction; }
        const default_action = NoAction;
        const entries = {
            TCP_RST &&& TCP_RST : closing();
            TCP_FIN &&& TCP_FIN : closing();
        }
        size = 4;
    }

    // --- Zones -----------------------------------------------------------
    action zone_of(bit<8> zone) {
        meta.zone = zone;
    }
    table zones {
        key = { hdr.ipv4.srcAddr : lpm @name("src"); }
        actions = { zone_of; }
        const default_action = zone_of(0);
        size = 1024;
    }
    action permit(PortId_t port) {
        send_to_port(port);
    }
    action deny() {
        drop_packet();
    }
    table zone_rules {
        key = {
            meta.zone         : exact @name("zone");
            hdr.ipv4.protocol : ternary @name("proto");
            meta.dstPort      : range @name("dport");
        }
        actions = { permit; deny; }
        const default_action = deny();
        size = 256;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            drop_packet();
            return;
        }
        zones.apply();
        switch (zone_rules.apply().action_run) {
            deny: {
                events.count(FlowEvent_t.ZONE_DENY);
                return;
            }
            permit: {}
        }
        if (meta.recirculated) {
            return;
        }
        bool seen;
        first_packet.apply({hdr.ipv4.srcAddr, hdr.ipv4.dstAddr, hdr.ipv4.protocol,
                            meta.srcPort, meta.dstPort}, seen);
        if (!seen) {
            events.count(FlowEvent_t.FIRST);
            mirror_packet(FIRST_SLOT, CONTROLLER_SESSION);
        }
        flow_profile.apply();
        if (flows.apply().hit) {
            events.count(FlowEvent_t.KNOWN);
            if (hdr.tcp.isValid()) {
                switch (tcp_state.apply().action_run) {
                    closing: { events.count(FlowEvent_t.CLOSING); }
                    default: {}
                }
            }
        } else {
            events.count(FlowEvent_t.LEARNT);
        }
    }
}

control LearnDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.icmp);
    }
}

PNA_NIC(LearnParser(), LearnControl(), LearnDeparser()) main;
