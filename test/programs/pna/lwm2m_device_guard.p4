// A guard for the LwM2M clients that a device gateway runs on its host,
// one per managed device, each behind a host vport. Servers reach them with
// CoAP over UDP and IPv4 (the CoAP ports in use are a parser value set).
// The parser reads the CoAP header, the token and up to three Uri-Path
// segments (object, instance, resource: 1, 2 or 4 digits, also as numbers).
// The client is found by its address, the server by prefix and port range,
// which gives its role (bootstrap, management, read-only observer) and a
// direct meter. A policy of constant entries says which methods each role
// may use on which objects: only the bootstrap server touches the Security
// object, and Execute of Reboot, Factory Reset and Firmware Update is
// metered per client. Requests to a client that has not registered (its
// Register and De-register to "rd" are watched on the way out) are refused;
// retransmissions are counted through a hashed register of message IDs.
// Refused requests get a guard tag naming the reason and go to inspection.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_GUARD_TAG = 0x88b5;
const bit<8>  PROTO_UDP = 17;
const bit<2> COAP_CON = 0;
const bit<8> CODE_GET = 0x01;     const bit<8> CODE_POST = 0x02;
const bit<8> CODE_PUT = 0x03;     const bit<8> CODE_DELETE = 0x04;
const bit<32> TEXT_RD = 0x72640000;   // "rd"
typedef bit<2> Role_t;
const Role_t ROLE_NONE = 0;       const Role_t ROLE_BOOTSTRAP = 1;
const Role_t ROLE_MANAGER = 2;    const Role_t ROLE_OBSERVER = 3;
enum bit<8> Reason_t { POLICY = 1, NOT_REGISTERED = 2, EXECUTE_RATE = 3, SERVER_RATE = 4 }

typedef bit<10> ClientSlot_t;
const PortId_t UPLINK = (PortId_t) 32w0;
const PortId_t GATEWAY_VPORT = (PortId_t) 32w0x100;
const PortId_t INSPECTION_VPORT = (PortId_t) 32w0x1fe;

error { ReservedTokenLength, BadCoapVersion }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header guard_tag_t { bit<8> reason; bit<8> serverIdx; bit<16> etherType; }
header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  tos;    bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
header coap_t { bit<2> version; bit<2> type; bit<4> tkl; bit<8> code; bit<16> msgId; }
header coap_token_t { varbit<64> token; }

// A Uri-Path option with its value, by the length of the value.
header seg1_t { bit<4> delta; bit<4> len; bit<8> text; }
header seg2_t { bit<4> delta; bit<4> len; bit<16> text; }
header seg4_t { bit<4> delta; bit<4> len; bit<32> text; }
header_union path_seg_t { seg1_t d1; seg2_t d2; seg4_t d4; }

struct headers_t {
    ethernet_t     ethernet;
    guard_tag_t    tag;
    ipv4_t         ipv4;
    udp_t          udp;
    coap_t         coap;
    coap_token_t   token;
    path_seg_t[3]  path;
}

struct metadata_t {
    bit<32>  peerAddr;       // the server's end
    bit<32>  clientAddr;
    bit<2>   segments;       // Uri-Path segments read
    bit<16>  segValue;       // the one just read, as a number and as text
    bit<32>  segText;
    bit<16>  objectId;  bit<16> instanceId;  bit<16> resourceId;
    bit<32>  firstText;      // the first segment, left-justified ASCII
}

parser Lwm2mParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(4) coap_ports;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) { ETHERTYPE_IPV4: parse_ipv4; default: accept; }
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
        transition select(hdr.udp.dstPort) { coap_ports: parse_coap; default: check_source_port; }
    }
    state check_source_port {
        transition select(hdr.udp.srcPort) { coap_ports: parse_coap; default: accept; }
    }
    state parse_coap {
        pkt.extract(hdr.coap);
        verify(hdr.coap.version == 1, error.BadCoapVersion);
        verify(hdr.coap.tkl <= 8, error.ReservedTokenLength);
        transition select(hdr.coap.tkl) { 0: first_option; default: parse_token; }
    }
    state parse_token {
        pkt.extract(hdr.token, (bit<32>) hdr.coap.tkl << 3);
        transition first_option;
    }
    state first_option {
        // Uri-Path (option 11) comes first in a request to a client.
        transition select(pkt.lookahead<bit<8>>()) { 0xb0 &&& 0xf0: parse_segment; default: accept; }
    }
    state parse_segment {
        // Longer values are not numbers the policy knows.
        transition select(pkt.lookahead<bit<8>>()[3:0]) { 1: digits1; 2: digits2; 4: digits4; default: accept; }
    }
    state digits1 {
        bit<8> t = pkt.lookahead<bit<16>>()[7:0];
        meta.segText = t ++ 24w0;
        meta.segValue = (bit<16>) (t - 0x30);
        pkt.extract(hdr.path.next.d1);
        transition store_segment;
    }
    state digits2 {
        bit<16> t = pkt.lookahead<bit<24>>()[15:0];
        meta.segText = t ++ 16w0;
        meta.segValue = (bit<16>) (t[15:8] - 0x30) * 10 + (bit<16>) (t[7:0] - 0x30);
        pkt.extract(hdr.path.next.d2);
        transition store_segment;
    }
    state digits4 {
        bit<32> t = pkt.lookahead<bit<40>>()[31:0];
        meta.segText = t;
        meta.segValue = (bit<16>) (t[31:24] - 0x30) * 1000 + (bit<16>) (t[23:16] - 0x30) * 100
                      + (bit<16>) (t[15:8] - 0x30) * 10 + (bit<16>) (t[7:0] - 0x30);
        pkt.extract(hdr.path.next.d4);
        transition store_segment;
    }
    state store_segment {
        transition select(meta.segments) { 0: store_object; 1: store_instance; default: store_resource; }
    }
    state store_object {
        meta.objectId = meta.segValue; meta.firstText = meta.segText; meta.segments = 1;
        transition next_segment;
    }
    state store_instance { meta.instanceId = meta.segValue; meta.segments = 2; transition next_segment; }
    state store_resource { meta.resourceId = meta.segValue; meta.segments = 3; transition accept; }
    state next_segment {
        // A further Uri-Path option repeats the number: delta 0.
        transition select(pkt.lookahead<bit<8>>()) { 0x01 .. 0x04: parse_segment; default: accept; }
    }
}

control Lwm2mControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) client_traffic;
    DirectMeter(PNA_MeterType_t.PACKETS) server_rate;
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) policy_hits;
    Meter<ClientSlot_t>(1024, PNA_MeterType_t.PACKETS) execute_rate;
    Register<bit<1>, ClientSlot_t>(1024) registered;
    Register<bit<32>, ClientSlot_t>(1024) retransmissions;
    Register<bit<16>, bit<12>>(4096) last_msg_id;
    Register<bit<32>, bit<8>>(8) refusals;
    Hash<bit<12>>(PNA_HashAlgorithm_t.CRC16) msg_hash;

    bit<32> clientPort = 0x100;
    ClientSlot_t slot = 0;
    Role_t role = ROLE_NONE;
    bit<8> serverIdx = 0;
    bit<16> serverPort = 0;
    PNA_MeterColor_t serverColour = PNA_MeterColor_t.GREEN;
    Reason_t reason = Reason_t.POLICY;
    bool refused = false;

    action client(bit<32> vport, ClientSlot_t index) { client_traffic.count(); clientPort = vport; slot = index; }
    action unknown_client() { client_traffic.count(); }
    table clients {
        key = { meta.clientAddr : lpm @name("client_addr"); }
        actions = { client; unknown_client; }
        const default_action = unknown_client();
        pna_direct_counter = client_traffic;
        size = 1024;
    }

    action server(Role_t r, bit<8> index) { serverColour = server_rate.execute(); role = r; serverIdx = index; }
    action unknown_server() { role = ROLE_NONE; }
    table servers {
        key = { meta.peerAddr : lpm @name("server_prefix"); serverPort : range @name("server_port"); }
        actions = { server; unknown_server; }
        default_action = unknown_server();
        pna_direct_meter = server_rate;
        size = 64;
    }

    action permit() { policy_hits.count(); }
    action permit_execute() { policy_hits.count(); }
    action refuse() { policy_hits.count(); refused = true; reason = Reason_t.POLICY; }
    table operation_policy {
        key = {
            role            : exact @name("role");
            hdr.coap.code   : exact @name("method");
            meta.objectId   : range @name("object");
            meta.segments   : ternary @name("depth");
            meta.resourceId : ternary @name("resource");
        }
        actions = { permit; permit_execute; refuse; }
        const default_action = refuse();
        pna_direct_counter = policy_hits;
        const entries = {
            // Bootstrap-Write, -Read, -Discover and -Delete of anything.
            (ROLE_BOOTSTRAP, CODE_PUT, 0 .. 65535, _, _)     : permit();
            (ROLE_BOOTSTRAP, CODE_GET, 0 .. 65535, _, _)     : permit();
            (ROLE_BOOTSTRAP, CODE_DELETE, 0 .. 65535, _, _)  : permit();
            // Management: never the Security object (0); Reboot, Factory
            // Reset and Firmware Update are the metered executes.
            (ROLE_MANAGER, CODE_GET, 1 .. 65535, _, _)       : permit();
            (ROLE_MANAGER, CODE_PUT, 1 .. 65535, _, _)       : permit();
            (ROLE_MANAGER, CODE_POST, 3 .. 3, 3, 4)          : permit_execute();
            (ROLE_MANAGER, CODE_POST, 3 .. 3, 3, 5)          : permit_execute();
            (ROLE_MANAGER, CODE_POST, 5 .. 5, 3, 2)          : permit_execute();
            (ROLE_MANAGER, CODE_POST, 1 .. 65535, _, _)      : permit();
            (ROLE_MANAGER, CODE_DELETE, 3200 .. 65535, _, _) : permit();
            // Observers read the device and sensor objects only.
            (ROLE_OBSERVER, CODE_GET, 3 .. 65535, _, _)      : permit();
        }
        size = 32;
    }

    apply {
        if (!hdr.coap.isValid() || istd.parser_error != error.NoError) {
            send_to_port(istd.input_port == UPLINK ? GATEWAY_VPORT : UPLINK);
            return;
        }
        bool fromServer = istd.input_port == UPLINK;
        meta.clientAddr = fromServer ? hdr.ipv4.dstAddr : hdr.ipv4.srcAddr;
        meta.peerAddr = fromServer ? hdr.ipv4.srcAddr : hdr.ipv4.dstAddr;
        serverPort = fromServer ? hdr.udp.srcPort : hdr.udp.dstPort;
        clients.apply();
        if (!fromServer) {
            // Register, Update (POST /rd...) and De-register (DELETE /rd/x).
            if (meta.firstText == TEXT_RD && (hdr.coap.code == CODE_POST || hdr.coap.code == CODE_DELETE)) {
                registered.write(slot, hdr.coap.code == CODE_POST ? 1w1 : 1w0);
            }
            send_to_port(UPLINK);
            return;
        }
        servers.apply();
        if (hdr.coap.type == COAP_CON) {
            bit<12> bucket = msg_hash.get_hash({ meta.peerAddr, serverPort, hdr.coap.msgId });
            if (last_msg_id.read(bucket) == hdr.coap.msgId) {
                retransmissions.write(slot, retransmissions.read(slot) + 1);
            }
            last_msg_id.write(bucket, hdr.coap.msgId);
        }
        // Requests (code class 0) are judged; responses pass.
        if (hdr.coap.code < 0x20) {
            switch (operation_policy.apply().action_run) {
                permit_execute: {
                    if (execute_rate.execute(slot) == PNA_MeterColor_t.RED) {
                        refused = true;
                        reason = Reason_t.EXECUTE_RATE;
                    }
                }
                default: {}
            }
            if (!refused && serverColour == PNA_MeterColor_t.RED) {
                refused = true;
                reason = Reason_t.SERVER_RATE;
            } else if (!refused && role != ROLE_BOOTSTRAP && registered.read(slot) == 0) {
                refused = true;
                reason = Reason_t.NOT_REGISTERED;
            }
        }
        if (refused) {
            refusals.write((bit<8>) reason, refusals.read((bit<8>) reason) + 1);
            hdr.tag.setValid();
            hdr.tag.reason = (bit<8>) reason;
            hdr.tag.serverIdx = serverIdx;
            hdr.tag.etherType = hdr.ethernet.etherType;
            hdr.ethernet.etherType = ETHERTYPE_GUARD_TAG;
            send_to_port(INSPECTION_VPORT);
            return;
        }
        send_to_port((PortId_t) clientPort);
    }
}

control Lwm2mDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.tag);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.coap);
        pkt.emit(hdr.token);
        pkt.emit(hdr.path);
    }
}

PNA_NIC(Lwm2mParser(), Lwm2mControl(), Lwm2mDeparser()) main;
