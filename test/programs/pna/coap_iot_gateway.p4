// A CoAP filter on the NIC of an IoT gateway. Constrained devices sit on a
// VLAN of the field network and talk CoAP (UDP 5683) over IPv4 or IPv6 to
// the gateway's broker, which runs as a pool of workers behind host vports.
// From the field, the device is looked up by its source address (which
// gives its profile: sensor, actuator or maintenance tool, and a slot for
// its per-device state), the CoAP header, token and first options are
// parsed (option values into a stack), and the request is allowed or not
// by a fixed policy on the profile, the method, the message type, the first
// Uri-Path segment and the Observe option. Allowed requests are metered per
// device and leave untagged towards a broker worker picked by a hash of the
// device's address and port, so that one device always meets one worker.
// Responses and empty acknowledgements go to the broker, reserved code
// classes are discarded, and a CoAP ping (an empty confirmable message) is
// answered by the NIC with a reset, in place, on the port it came from.
// Repeated message IDs of confirmable requests (retransmissions) are counted
// per device in a register. DTLS-secured CoAP (5684) goes to the broker
// unchecked; from the broker, frames to a device get the field VLAN back.
// The NIC cannot drop: discarded frames go to a sink vport, and a register
// counts them per reason.
#include <core.p4>
#include <pna.p4>

typedef bit<48>  MacAddr_t;
typedef bit<32>  Ip4Addr_t;
typedef bit<128> Ip6Addr_t;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_COAP = 5683;
const bit<16> PORT_COAPS = 5684;

// Message types, the code's class and the methods.
const bit<2> COAP_CON = 0;
const bit<2> COAP_NON = 1;
const bit<2> COAP_ACK = 2;
const bit<2> COAP_RST = 3;
const bit<8> CODE_EMPTY  = 0x00;
const bit<8> CODE_GET    = 0x01;
const bit<8> CODE_POST   = 0x02;
const bit<8> CODE_PUT    = 0x03;
const bit<8> CODE_DELETE = 0x04;
const bit<8> CODE_FETCH  = 0x05;

// Option numbers we look at.
const bit<16> OPT_OBSERVE  = 6;
const bit<16> OPT_URI_PATH = 11;
#define MAX_OPTIONS 4

// First four bytes of the first Uri-Path segment, padded with zero bytes.
const bit<32> PATH_WELL_KNOWN = 0x2e77656c;   // ".wel(l-known)"
const bit<32> PATH_FIRMWARE   = 0x66770000;   // "fw"
const bit<32> PATH_CONFIG     = 0x63666700;   // "cfg"

// Device profiles the provisioning system hands out.
const bit<4> PROFILE_SENSOR   = 1;
const bit<4> PROFILE_ACTUATOR = 2;
const bit<4> PROFILE_TOOL     = 3;

const PortId_t SINK_PORT = (PortId_t) 32w0x3f;        // the host driver discards what arrives here
const PortId_t HOST_STACK_PORT = (PortId_t) 32w0;     // the gateway's own network stack
const bit<32> BROKER_FIRST_PORT = 0x20;               // broker workers on vports 0x20..0x23
const bit<32> BROKER_WORKERS = 4;

enum bit<8> Discard_t {
    NONE = 0, UNKNOWN_DEVICE = 1, POLICY = 2, RATE = 3, RESERVED_CODE = 4,
    BAD_PACKET = 5, NO_ROUTE = 6
}

error { CoapVersion, CoapTokenLength, CoapOptionLength }

header ethernet_t { MacAddr_t dstAddr; MacAddr_t srcAddr; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<6> dscp; bit<2> ecn; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum; Ip4Addr_t srcAddr; Ip4Addr_t dstAddr;
}
header ipv6_t {
    bit<4> version; bit<8> trafficClass; bit<20> flowLabel;
    bit<16> payloadLen; bit<8> nextHdr; bit<8> hopLimit; Ip6Addr_t srcAddr; Ip6Addr_t dstAddr;
}
header_union ip_t { ipv4_t v4; ipv6_t v6; }
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
header coap_t { bit<2> version; bit<2> type; bit<4> tkl; bit<8> code; bit<16> messageId; }
header coap_token_t { varbit<64> value; }
// An option with a delta and a length below 13 (no extended bytes).
header coap_option_t { bit<4> delta; bit<4> len; varbit<96> value; }
header coap_marker_t { bit<8> marker; }

struct headers_t {
    ethernet_t                 ethernet;
    vlan_t                     vlan;
    ip_t                       ip;
    udp_t                      udp;
    coap_t                     coap;
    coap_token_t               token;
    coap_option_t[MAX_OPTIONS] opts;
    coap_marker_t              marker;
}

struct metadata_t {
    bool      from_field;
    bool      secure;
    bool      observe;
    bool      long_options;   // an extended option, or more than we keep
    bit<16>   coap_left;      // CoAP bytes not parsed yet
    bit<16>   opt_number;
    bit<3>    path_segments;
    bit<32>   path_head;
    bit<4>    profile;
    bit<10>   slot;
    Discard_t reason;
}

// The first four bytes of a segment of len bytes, those past its end cleared.
bit<32> segment_head(in bit<32> word, in bit<4> len) {
    return len >= 4 ? word : word & ~(32w0xffffffff >> ((bit<8>) len << 3));
}

// One's-complement update of a 16-bit checksum for one 16-bit word changed
// from old_word to new_word (HC' = ~(~HC + ~m + m')).
bit<16> csum16_add(in bit<16> a, in bit<16> b) {
    bit<17> sum = (bit<17>) a + (bit<17>) b;
    return sum[15:0] + (bit<16>) sum[16:16];
}
bit<16> csum16_update(in bit<16> checksum, in bit<16> old_word, in bit<16> new_word) {
    return ~csum16_add(csum16_add(~checksum, ~old_word), new_word);
}

parser CoapParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    value_set<bit<32>>(8) field_ports;
    state start {
        meta.from_field = false;
        transition select((bit<32>) istd.input_port) {
            field_ports: field_frame;
            default: parse_ethernet;
        }
    }
    state field_frame {
        meta.from_field = true;
        transition parse_ethernet;
    }
    state parse_ethernet {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ip.v4);
        transition select(hdr.ip.v4.ihl, hdr.ip.v4.flags[0:0], hdr.ip.v4.fragOffset, hdr.ip.v4.protocol) {
            (5, 0, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ip.v6);
        transition select(hdr.ip.v6.nextHdr) {
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort, hdr.udp.srcPort) {
            (PORT_COAP, _): parse_coap;
            (_, PORT_COAP): parse_coap;
            (PORT_COAPS, _): secured;
            (_, PORT_COAPS): secured;
            default: accept;
        }
    }
    state secured {
        meta.secure = true;
        transition accept;
    }
    state parse_coap {
        pkt.extract(hdr.coap);
        verify(hdr.coap.version == 1, error.CoapVersion);
        verify(hdr.udp.length >= 12 + (bit<16>) hdr.coap.tkl, error.CoapTokenLength);
        meta.coap_left = hdr.udp.length - 12 - (bit<16>) hdr.coap.tkl;
        meta.opt_number = 0;
        meta.path_segments = 0;
        transition select(hdr.coap.tkl) {
            0: parse_options;
            1 .. 8: parse_token;
            default: bad_token;
        }
    }
    state bad_token {
        verify(false, error.CoapTokenLength);
        transition accept;
    }
    state parse_token {
        pkt.extract(hdr.token, (bit<32>) hdr.coap.tkl << 3);
        transition parse_options;
    }
    state parse_options {
        transition select(meta.coap_left) {
            0: accept;
            default: parse_option_head;
        }
    }
    state parse_option_head {
        bit<8> head = pkt.lookahead<bit<8>>();
        transition select(head[7:4], head[3:0]) {
            (15, 15): parse_marker;
            (15, _): bad_option;
            (13 .. 14, _): long_options;
            (_, 13 .. 15): long_options;
            default: classify_option;
        }
    }
    state parse_marker {
        pkt.extract(hdr.marker);
        transition accept;
    }
    state bad_option {
        verify(false, error.CoapOptionLength);
        transition accept;
    }
    // Extended deltas or lengths, and options past the stack: the rest stays payload.
    state long_options {
        meta.long_options = true;
        transition accept;
    }
    state classify_option {
        bit<8> head = pkt.lookahead<bit<8>>();
        verify(1 + (bit<16>) head[3:0] <= meta.coap_left, error.CoapOptionLength);
        meta.opt_number = meta.opt_number + (bit<16>) head[7:4];
        transition select(meta.path_segments, meta.opt_number, meta.coap_left) {
            (0, OPT_URI_PATH, 0 .. 4): count_path_segment;
            (0, OPT_URI_PATH, _): first_path_segment;
            (_, OPT_URI_PATH, _): count_path_segment;
            (_, OPT_OBSERVE, _): observe_option;
            default: take_option;
        }
    }
    // At least five bytes are left, so the peek stays inside the packet.
    state first_path_segment {
        bit<40> peek = pkt.lookahead<bit<40>>();
        meta.path_head = segment_head(peek[31:0], peek[35:32]);
        transition count_path_segment;
    }
    state count_path_segment {
        meta.path_segments = meta.path_segments + 1;
        transition take_option;
    }
    state observe_option {
        meta.observe = true;
        transition take_option;
    }
    state take_option {
        bit<8> head = pkt.lookahead<bit<8>>();
        pkt.extract(hdr.opts.next, (bit<32>) head[3:0] << 3);
        meta.coap_left = meta.coap_left - 1 - (bit<16>) head[3:0];
        transition select(hdr.opts.lastIndex) {
            MAX_OPTIONS - 1: long_options;
            default: parse_options;
        }
    }
}

control CoapControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) policy_hits;
    Meter<bit<10>>(1024, PNA_MeterType_t.PACKETS) device_rate;
    Register<bit<16>, bit<10>>(1024) last_message_id;
    Register<bit<32>, bit<10>>(1024) retransmissions;
    Register<bit<32>, bit<8>>(8) discards;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC16) worker_hash;

    action discard(Discard_t reason) { meta.reason = reason; send_to_port(SINK_PORT); }
    action device(bit<4> profile, bit<10> slot) { meta.profile = profile; meta.slot = slot; }
    table devices_v4 {
        key = { hdr.ip.v4.srcAddr : lpm @name("src"); }
        actions = { device; discard; }
        default_action = discard(Discard_t.UNKNOWN_DEVICE);
        size = 4096;
    }
    table devices_v6 {
        key = { hdr.ip.v6.srcAddr : lpm @name("src"); }
        actions = { device; discard; }
        default_action = discard(Discard_t.UNKNOWN_DEVICE);
        size = 4096;
    }

    // Which requests each profile may make. Sensors publish and may be
    // observed; actuators also read their configuration; maintenance tools
    // may do anything but only confirmably; nobody but a tool touches the
    // firmware or deletes; resource discovery is open to all.
    action permit() { policy_hits.count(); }
    action refuse() { policy_hits.count(); meta.reason = Discard_t.POLICY; send_to_port(SINK_PORT); }
    table request_policy {
        key = {
            meta.profile      : ternary @name("profile");
            hdr.coap.code     : ternary @name("method");
            hdr.coap.type     : ternary @name("type");
            meta.path_head    : ternary @name("path");
            meta.observe      : ternary @name("observe");
        }
        actions = { permit; refuse; }
        const default_action = refuse();
        pna_direct_counter = policy_hits;
        const entries = {
            (_, CODE_GET, _, PATH_WELL_KNOWN, false) : permit();
            (PROFILE_TOOL, _, COAP_CON, _, _) : permit();
            (_, _, _, PATH_FIRMWARE, _) : refuse();
            (_, CODE_DELETE, _, _, _) : refuse();
            (PROFILE_SENSOR, CODE_POST, _, _, false) : permit();
            (PROFILE_SENSOR, CODE_PUT, _, _, false) : permit();
            (PROFILE_SENSOR, CODE_GET, _, _, true) : permit();
            (PROFILE_ACTUATOR, CODE_GET, _, PATH_CONFIG, _) : permit();
            (PROFILE_ACTUATOR, CODE_FETCH, _, PATH_CONFIG, false) : permit();
            (PROFILE_ACTUATOR, 8w0x02 &&& 8w0xfe, COAP_CON, _, false) : permit();
        }
        size = 64;
    }

    // From the broker: the device's field port and VLAN.
    action to_field(PortId_t port, bit<12> vid) {
        hdr.vlan = { 0, 0, vid, hdr.ethernet.etherType };
        hdr.ethernet.etherType = ETHERTYPE_VLAN;
        send_to_port(port);
    }
    table field_routes_v4 {
        key = { hdr.ip.v4.dstAddr : lpm @name("dst"); }
        actions = { to_field; discard; }
        default_action = discard(Discard_t.NO_ROUTE);
        size = 4096;
    }
    table field_routes_v6 {
        key = { hdr.ip.v6.dstAddr : lpm @name("dst"); }
        actions = { to_field; discard; }
        default_action = discard(Discard_t.NO_ROUTE);
        size = 4096;
    }

    // Answers an empty confirmable message with a reset, in place.
    action answer_ping() {
        MacAddr_t mac = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = mac;
        bit<16> port = hdr.udp.dstPort;
        hdr.udp.dstPort = hdr.udp.srcPort;
        hdr.udp.srcPort = port;
        hdr.coap.type = COAP_RST;
        send_to_port(istd.input_port);
    }

    apply {
        meta.reason = Discard_t.NONE;
        if (istd.parser_error != error.NoError) {
            discard(Discard_t.BAD_PACKET);
        } else if (!meta.from_field) {
            if (hdr.ip.v4.isValid()) {
                field_routes_v4.apply();
            } else if (hdr.ip.v6.isValid()) {
                field_routes_v6.apply();
            } else {
                send_to_port(HOST_STACK_PORT);
            }
        } else if (!hdr.udp.isValid() || !(hdr.coap.isValid() || meta.secure)) {
            send_to_port(HOST_STACK_PORT);    // ARP, ND, DHCP: the gateway's own
        } else {
            bool known;
            if (hdr.ip.v4.isValid()) {
                known = devices_v4.apply().hit;
            } else {
                known = devices_v6.apply().hit;
            }
            bool to_broker = false;
            if (!known) {
                // discarded by the device table's default action
            } else if (meta.secure) {
                to_broker = true;
            } else if (hdr.coap.code == CODE_EMPTY && hdr.coap.type == COAP_CON && hdr.coap.tkl == 0) {
                bit<16> old_word = hdr.coap.version ++ hdr.coap.type ++ hdr.coap.tkl ++ hdr.coap.code;
                answer_ping();
                bit<16> new_word = hdr.coap.version ++ hdr.coap.type ++ hdr.coap.tkl ++ hdr.coap.code;
                if (hdr.ip.v4.isValid()) {
                    Ip4Addr_t a = hdr.ip.v4.dstAddr;
                    hdr.ip.v4.dstAddr = hdr.ip.v4.srcAddr;
                    hdr.ip.v4.srcAddr = a;
                    hdr.ip.v4.ttl = 64;
                    if (hdr.udp.checksum != 0) {
                        hdr.udp.checksum = csum16_update(hdr.udp.checksum, old_word, new_word);
                    }
                } else {
                    Ip6Addr_t a = hdr.ip.v6.dstAddr;
                    hdr.ip.v6.dstAddr = hdr.ip.v6.srcAddr;
                    hdr.ip.v6.srcAddr = a;
                    hdr.ip.v6.hopLimit = 64;
                    hdr.udp.checksum = csum16_update(hdr.udp.checksum, old_word, new_word);
                }
            } else {
                switch (hdr.coap.code[7:5]) {
                    0: {
                        if (hdr.coap.code == CODE_EMPTY) {
                            // An empty ACK or RST answers the broker; an empty NON means nothing.
                            if (hdr.coap.type == COAP_ACK || hdr.coap.type == COAP_RST) {
                                to_broker = true;
                            } else if (hdr.coap.type == COAP_NON) {
                                discard(Discard_t.BAD_PACKET);
                            }
                        } else {
                            switch (request_policy.apply().action_run) {
                                permit: {
                                    PNA_MeterColor_t colour = device_rate.execute(meta.slot);
                                    if (colour == PNA_MeterColor_t.RED) {
                                        discard(Discard_t.RATE);
                                    } else {
                                        to_broker = true;
                                    }
                                }
                            }
                        }
                    }
                    2:
                    4:
                    5: { to_broker = true; }
                    default: { discard(Discard_t.RESERVED_CODE); }
                }
                if (to_broker && hdr.coap.type == COAP_CON) {
                    bit<16> previous = last_message_id.read(meta.slot);
                    if (previous == hdr.coap.messageId) {
                        retransmissions.write(meta.slot, retransmissions.read(meta.slot) + 1);
                    }
                    last_message_id.write(meta.slot, hdr.coap.messageId);
                }
            }
            if (to_broker) {
                bit<32> worker;
                if (hdr.ip.v4.isValid()) {
                    worker = worker_hash.get_hash(BROKER_FIRST_PORT,
                        { hdr.ip.v4.srcAddr, hdr.udp.srcPort }, BROKER_WORKERS);
                } else {
                    worker = worker_hash.get_hash(BROKER_FIRST_PORT,
                        { hdr.ip.v6.srcAddr, hdr.udp.srcPort }, BROKER_WORKERS);
                }
                send_to_port((PortId_t) worker);
                if (hdr.vlan.isValid()) {
                    hdr.ethernet.etherType = hdr.vlan.etherType;
                    hdr.vlan = {#};
                }
            }
        }
        if (meta.reason != Discard_t.NONE) {
            bit<8> idx = (bit<8>) meta.reason;
            discards.write(idx, discards.read(idx) + 1);
        }
    }
}

control CoapDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4_ck;
    apply {
        ipv4_ck.clear();
        ipv4_ck.add({ hdr.ip.v4.version, hdr.ip.v4.ihl, hdr.ip.v4.dscp, hdr.ip.v4.ecn,
                      hdr.ip.v4.totalLen, hdr.ip.v4.identification, hdr.ip.v4.flags,
                      hdr.ip.v4.fragOffset, hdr.ip.v4.ttl, hdr.ip.v4.protocol,
                      hdr.ip.v4.srcAddr, hdr.ip.v4.dstAddr });
        hdr.ip.v4.hdrChecksum = ipv4_ck.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(CoapParser(), CoapControl(), CoapDeparser()) main;
