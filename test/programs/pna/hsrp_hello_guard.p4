// A NIC in front of a virtual router that runs HSRP (Cisco's hot standby
// router protocol, versions 1 and 2). Hellos from the network reach the
// router only from configured neighbours with the right authentication
// string and a TTL of 1, under a per-group meter; the NIC remembers the
// active router of each group and tells the control plane when it changes.
// Hellos the router itself sends mark whether it is the active router of
// the group, and only then are frames to the group's virtual MAC given to
// it: a standby router would otherwise answer for an address it does not
// own. Coups from unknown neighbours are dropped and counted.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> HSRP_PORT = 1985;
const bit<32> HSRP_V1_GROUP = 0xe0000002;
const bit<32> HSRP_V2_GROUP = 0xe0000066;
const bit<40> VMAC_V1_PREFIX = 0x00000c07ac;
const bit<36> VMAC_V2_PREFIX = 0x00000c9ff;
const PortId_t ROUTER_PORT = (PortId_t) 32w0;
const PortId_t NET_PORT = (PortId_t) 32w1;
const bit<32> GROUPS = 4096;

enum bit<8> hsrp_state_t {
    INITIAL = 0,
    LEARN   = 1,
    LISTEN  = 2,
    SPEAK   = 4,
    STANDBY = 8,
    ACTIVE  = 16
}

enum bit<8> hsrp_op_t {
    HELLO  = 0,
    COUP   = 1,
    RESIGN = 2
}

// Counter cells.
enum bit<8> event_t {
    ACCEPTED   = 0,
    STRANGER   = 1,
    BAD_AUTH   = 2,
    BAD_TTL    = 3,
    RATE       = 4,
    NOT_ACTIVE = 5
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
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
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header hsrp_v1_t {
    bit<8>  version;
    bit<8>  opcode;
    bit<8>  state;
    bit<8>  hellotime;
    bit<8>  holdtime;
    bit<8>  priority;
    bit<8>  group;
    bit<8>  reserved;
    bit<64> authentication;
    bit<32> virtualIp;
}

// The group state TLV that opens a version 2 hello.
header hsrp_v2_t {
    bit<8>  tlvType;
    bit<8>  tlvLength;
    bit<8>  version;
    bit<8>  opcode;
    bit<8>  state;
    bit<8>  ipVersion;
    bit<16> group;
    bit<48> identifier;
    bit<32> priority;
    bit<32> hellotime;
    bit<32> holdtime;
    bit<32> virtualIp;
    bit<96> virtualIpRest;
}

header_union hsrp_t {
    hsrp_v1_t v1;
    hsrp_v2_t v2;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    hsrp_t     hsrp;
}

// One hello, whatever its version.
struct hello_t {
    bit<12> group;
    bit<8>  opcode;
    bit<8>  state;
    bit<8>  priority;
    bit<64> authentication;
}

struct meta_t {
    hello_t hello;
}

struct active_change_t {
    bit<12> group;
    bit<32> previous;
    bit<32> current;
    bit<8>  priority;
}

parser HsrpParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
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
        transition select(hdr.ipv4.protocol, hdr.ipv4.ihl, hdr.ipv4.fragOffset) {
            (PROTO_UDP, 5, 0): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort, hdr.ipv4.dstAddr) {
            (HSRP_PORT, HSRP_V1_GROUP): parse_v1;
            (HSRP_PORT, HSRP_V2_GROUP): parse_v2;
            default: accept;
        }
    }
    state parse_v1 {
        pkt.extract(hdr.hsrp.v1);
        transition accept;
    }
    state parse_v2 {
        // Only a group state TLV of the length the protocol gives it.
        transition select(pkt.lookahead<bit<16>>()) {
            0x0128: extract_v2;
            default: accept;
        }
    }
    state extract_v2 {
        pkt.extract(hdr.hsrp.v2);
        transition accept;
    }
}

control HsrpControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<12>>(GROUPS) active_router;
    Register<bit<1>, bit<12>>(GROUPS) we_are_active;
    Meter<bit<12>>(GROUPS, PNA_MeterType_t.PACKETS) hello_rate;
    Counter<bit<32>, bit<8>>(8, PNA_CounterType_t.PACKETS) events;
    Digest<active_change_t>() active_changes;

    bit<64> expected_auth = 0;

    action neighbour(bit<64> authentication) {
        expected_auth = authentication;
    }
    table neighbours {
        key = {
            meta.hello.group : exact @name("group");
            hdr.ipv4.srcAddr : lpm   @name("source");
        }
        actions = { neighbour; @defaultonly NoAction; }
        default_action = NoAction();
        size = 1024;
    }

    action note(event_t e) {
        events.count((bit<8>) e);
    }
    action refuse(event_t e) {
        note(e);
        drop_packet();
    }

    apply {
        if (hdr.hsrp.v1.isValid()) {
            meta.hello.group = (bit<12>) hdr.hsrp.v1.group;
            meta.hello.opcode = hdr.hsrp.v1.opcode;
            meta.hello.state = hdr.hsrp.v1.state;
            meta.hello.priority = hdr.hsrp.v1.priority;
            meta.hello.authentication = hdr.hsrp.v1.authentication;
        } else if (hdr.hsrp.v2.isValid()) {
            meta.hello.group = hdr.hsrp.v2.group[11:0];
            meta.hello.opcode = hdr.hsrp.v2.opcode;
            meta.hello.state = hdr.hsrp.v2.state;
            // Version 2 priorities run to 255 in a 32-bit field.
            meta.hello.priority = hdr.hsrp.v2.priority > 255 ? 8w255 : hdr.hsrp.v2.priority[7:0];
            // Version 2 carries its MD5 authentication in a later TLV.
            meta.hello.authentication = 0;
        } else {
            // Frames to a virtual MAC from the network: the router's only
            // while it is the active one.
            bool v1_mac = hdr.ethernet.dstAddr[47:8] == VMAC_V1_PREFIX;
            bool v2_mac = hdr.ethernet.dstAddr[47:12] == VMAC_V2_PREFIX;
            if (istd.input_port == ROUTER_PORT) {
                send_to_port(NET_PORT);
            } else if (v1_mac || v2_mac) {
                bit<12> group = v1_mac ? (bit<12>) hdr.ethernet.dstAddr[7:0] : hdr.ethernet.dstAddr[11:0];
                if (we_are_active.read(group) == 1) {
                    send_to_port(ROUTER_PORT);
                } else {
                    refuse(event_t.NOT_ACTIVE);
                }
            } else {
                send_to_port(ROUTER_PORT);
            }
            exit;
        }

        if (istd.input_port == ROUTER_PORT) {
            // Our own router's hello: remember whether it is active.
            we_are_active.write(meta.hello.group,
                                meta.hello.state == (bit<8>) hsrp_state_t.ACTIVE ? 1w1 : 1w0);
            send_to_port(NET_PORT);
            exit;
        }

        if (hdr.ipv4.ttl != 1) {
            refuse(event_t.BAD_TTL);
            exit;
        }
        if (!neighbours.apply().hit) {
            refuse(event_t.STRANGER);
            exit;
        }
        if (expected_auth != 0 && meta.hello.authentication != expected_auth) {
            refuse(event_t.BAD_AUTH);
            exit;
        }
        if (hello_rate.execute(meta.hello.group) == PNA_MeterColor_t.RED) {
            refuse(event_t.RATE);
            exit;
        }
        if (meta.hello.state == (bit<8>) hsrp_state_t.ACTIVE
                && meta.hello.opcode == (bit<8>) hsrp_op_t.HELLO) {
            bit<32> previous = active_router.read(meta.hello.group);
            if (previous != hdr.ipv4.srcAddr) {
                active_router.write(meta.hello.group, hdr.ipv4.srcAddr);
                active_changes.pack({ meta.hello.group, previous, hdr.ipv4.srcAddr,
                                      meta.hello.priority });
            }
        } else if (meta.hello.opcode == (bit<8>) hsrp_op_t.RESIGN) {
            if (active_router.read(meta.hello.group) == hdr.ipv4.srcAddr) {
                active_router.write(meta.hello.group, 0);
            }
        }
        note(event_t.ACCEPTED);
        send_to_port(ROUTER_PORT);
    }
}

control HsrpDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.hsrp);
    }
}

PNA_NIC(HsrpParser(), HsrpControl(), HsrpDeparser()) main;
