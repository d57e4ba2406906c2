// A building-automation firewall on the NIC of a BACnet router. BACnet/IP
// (BVLC type 0x81 over IPv4) and BACnet/IPv6 (BVLL type 0x82) arrive on
// the UDP ports 47808-47823. The parser reads the BVLC header and its
// function-dependent fields (a header union), the network layer header with
// its optional destination and source specifiers (variable-length MAC
// addresses), and the head of the application PDU (another union). The
// IPv4 header checksum is verified in the parser and rewritten in the
// deparser, since the firewall marks life-safety traffic.
//
// The sender's zone comes from its address (for a Forwarded-NPDU, from the
// originator the broadcast management device names), matched on prefix.
// A policy of constant entries then decides per zone, PDU type, service
// and network priority: workstations may write and reinitialise, field
// controllers may report, guests may only read. Discovery broadcasts
// (Who-Is, Who-Has) are metered per source bucket. Refused messages are
// steered to the inspection vport and counted per zone in a register.
#include <core.p4>
#include <pna.p4>

#define ADDR_BITS 64

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDP = 17;

const bit<8> BVLC_IPV4 = 0x81;
const bit<8> BVLC_IPV6 = 0x82;
const bit<8> BVLC4_FORWARDED    = 0x04;
const bit<8> BVLC4_UNICAST      = 0x0a;
const bit<8> BVLC4_BROADCAST    = 0x0b;
const bit<8> BVLC6_UNICAST      = 0x01;
const bit<8> BVLC6_BROADCAST    = 0x03;

// APDU types (the high nibble of the first octet).
const bit<4> PDU_CONFIRMED   = 0;
const bit<4> PDU_UNCONFIRMED = 1;

// Services.
const bit<8> SVC_READ_PROP       = 12;
const bit<8> SVC_READ_PROP_MULTI = 14;
const bit<8> SVC_WRITE_PROP      = 15;
const bit<8> SVC_WRITE_MULTI     = 16;
const bit<8> SVC_DCC             = 17;
const bit<8> SVC_REINIT          = 20;
const bit<8> USVC_I_AM           = 0;
const bit<8> USVC_COV_NOTIFY     = 2;
const bit<8> USVC_WHO_HAS        = 7;
const bit<8> USVC_WHO_IS         = 8;

typedef bit<4> Zone_t;
const Zone_t ZONE_UNKNOWN     = 0;
const Zone_t ZONE_WORKSTATION = 1;
const Zone_t ZONE_FIELD       = 2;
const Zone_t ZONE_GUEST       = 3;

const PortId_t INSPECTION_VPORT = (PortId_t) 32w0x1fe;
const PortId_t ROUTER_VPORT     = (PortId_t) 32w0x100;

error { BadIpv4Checksum, BadNpduVersion, AddressTooLong }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }

header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<6>  dscp;   bit<2>  ecn;
    bit<16> totalLen; bit<16> identification;
    bit<3>  flags;    bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}

header ipv6_t {
    bit<4>   version; bit<6> dscp; bit<2> ecn; bit<20> flowLabel;
    bit<16>  payloadLen; bit<8> nextHdr; bit<8> hopLimit; bit<128> srcAddr; bit<128> dstAddr;
}

header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }

header bvlc_t { bit<8> type; bit<8> function; bit<16> length; }
header bvlc4_fwd_t { bit<32> origAddr; bit<16> origPort; }
header bvlc6_unicast_t { bit<24> srcVmac; bit<24> dstVmac; }
header bvlc6_bcast_t { bit<24> srcVmac; }
header_union bvlc_ext_t { bvlc4_fwd_t fwd4; bvlc6_unicast_t uni6; bvlc6_bcast_t bcast6; }

header npdu_t {
    bit<8> version;
    bit<1> networkMsg; bit<1> reserved1; bit<1> hasDnet; bit<1> reserved2;
    bit<1> hasSnet;    bit<1> expectingReply; bit<2> priority;
}

header net_spec_t { bit<16> net; bit<8> len; }
header mac_addr_t { varbit<ADDR_BITS> addr; }
header hop_count_t { bit<8> hops; }
header nl_msg_t { bit<8> msgType; }

header confirmed_t {
    bit<4> pduType; bit<1> segmented; bit<1> more; bit<1> segAccepted; bit<1> reserved;
    bit<8> maxSegsApdu;
    bit<8> invokeId;
}
header segment_t { bit<8> sequence; bit<8> window; }
header unconfirmed_t { bit<4> pduType; bit<4> reserved; }
header other_pdu_t { bit<4> pduType; bit<4> flags; }
header service_t { bit<8> choice; }

header_union apdu_head_t { confirmed_t confirmed; unconfirmed_t unconfirmed; other_pdu_t other; }

struct headers_t {
    ethernet_t  ethernet;
    ipv4_t      ipv4;
    ipv6_t      ipv6;
    udp_t       udp;
    bvlc_t      bvlc;
    bvlc_ext_t  bvlcExt;
    npdu_t      npdu;
    net_spec_t  dnet;
    mac_addr_t  dadr;
    net_spec_t  snet;
    mac_addr_t  sadr;
    hop_count_t hop;
    nl_msg_t    nlMsg;
    apdu_head_t apdu;
    segment_t   segment;
    service_t   service;
}

struct metadata_t {
    Zone_t  zone;
    bit<4>  pduType;
    bit<32> src4;
    bit<128> source;         // the judged source, IPv4 ones zero-extended
    bit<8>  meterBucket;
    bool    refused;
}

parser BacnetParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ipv4_sum;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        ipv4_sum.clear();
        ipv4_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                       hdr.ipv4.totalLen, hdr.ipv4.identification,
                       hdr.ipv4.flags, hdr.ipv4.fragOffset,
                       hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                       hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        verify(ipv4_sum.get() == 0, error.BadIpv4Checksum);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.nextHdr) {
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            47808 .. 47823: parse_bvlc;
            default: accept;
        }
    }
    state parse_bvlc {
        pkt.extract(hdr.bvlc);
        transition select(hdr.bvlc.type, hdr.bvlc.function) {
            (BVLC_IPV4, BVLC4_FORWARDED): parse_fwd4;
            (BVLC_IPV4, BVLC4_UNICAST):   parse_npdu;
            (BVLC_IPV4, BVLC4_BROADCAST): parse_npdu;
            (BVLC_IPV6, BVLC6_UNICAST):   parse_uni6;
            (BVLC_IPV6, BVLC6_BROADCAST): parse_bcast6;
            default: accept;            // BVLC management: not inspected
        }
    }
    state parse_fwd4   { pkt.extract(hdr.bvlcExt.fwd4);   transition parse_npdu; }
    state parse_uni6   { pkt.extract(hdr.bvlcExt.uni6);   transition parse_npdu; }
    state parse_bcast6 { pkt.extract(hdr.bvlcExt.bcast6); transition parse_npdu; }
    state parse_npdu {
        pkt.extract(hdr.npdu);
        verify(hdr.npdu.version == 1, error.BadNpduVersion);
        transition select(hdr.npdu.hasDnet, hdr.npdu.hasSnet) {
            (1, 0 &&& 0): parse_dnet;
            (0, 1):       parse_snet;
            default:      parse_body;
        }
    }
    state parse_dnet {
        pkt.extract(hdr.dnet);
        verify(hdr.dnet.len <= ADDR_BITS / 8, error.AddressTooLong);
        pkt.extract(hdr.dadr, (bit<32>) hdr.dnet.len << 3);
        transition select(hdr.npdu.hasSnet) {
            1: parse_snet;
            default: parse_hop;
        }
    }
    state parse_snet {
        pkt.extract(hdr.snet);
        verify(hdr.snet.len != 0 && hdr.snet.len <= ADDR_BITS / 8, error.AddressTooLong);
        pkt.extract(hdr.sadr, (bit<32>) hdr.snet.len << 3);
        transition select(hdr.npdu.hasDnet) {
            1: parse_hop;
            default: parse_body;
        }
    }
    state parse_hop { pkt.extract(hdr.hop); transition parse_body; }
    state parse_body {
        transition select(hdr.npdu.networkMsg, pkt.lookahead<bit<8>>()) {
            (1, _): parse_nl_msg;
            (0, 8w0x00 &&& 8w0xf0): parse_confirmed;
            (0, 8w0x10 &&& 8w0xf0): parse_unconfirmed;
            default: parse_other;
        }
    }
    state parse_nl_msg { pkt.extract(hdr.nlMsg); transition accept; }
    state parse_confirmed {
        pkt.extract(hdr.apdu.confirmed);
        meta.pduType = PDU_CONFIRMED;
        transition select(hdr.apdu.confirmed.segmented) {
            1: parse_segment;
            default: parse_service;
        }
    }
    state parse_segment { pkt.extract(hdr.segment); transition parse_service; }
    state parse_unconfirmed {
        pkt.extract(hdr.apdu.unconfirmed); meta.pduType = PDU_UNCONFIRMED; transition parse_service;
    }
    state parse_service { pkt.extract(hdr.service); transition accept; }
    state parse_other {
        pkt.extract(hdr.apdu.other);
        meta.pduType = hdr.apdu.other.pduType;
        transition accept;
    }
}

// The address the policy judges for IPv4: the originator named in a
// Forwarded-NPDU, or else the packet's own source.
bit<32> effective_source(in ipv4_t ip, in bvlc4_fwd_t fwd) {
    return fwd.isValid() ? fwd.origAddr : ip.srcAddr;
}

control BacnetControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) zone4_hits;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) zone6_hits;
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) policy_hits;
    Meter<bit<8>>(256, PNA_MeterType_t.PACKETS) discovery_rate;
    Register<bit<32>, Zone_t>(16) refusals;
    Hash<bit<8>>(PNA_HashAlgorithm_t.CRC32) bucket_hash;

    PortId_t out_port = ROUTER_VPORT;

    action set_zone4(Zone_t zone) { zone4_hits.count(); meta.zone = zone; }
    action no_zone4() { zone4_hits.count(); meta.zone = ZONE_UNKNOWN; }
    table zones4 {
        key = { meta.src4 : lpm @name("source"); }
        actions = { set_zone4; no_zone4; }
        const default_action = no_zone4();
        pna_direct_counter = zone4_hits;
        size = 512;
    }

    action set_zone6(Zone_t zone) { zone6_hits.count(); meta.zone = zone; }
    action no_zone6() { zone6_hits.count(); meta.zone = ZONE_UNKNOWN; }
    table zones6 {
        key = { hdr.ipv6.srcAddr : lpm @name("source"); }
        actions = { set_zone6; no_zone6; }
        const default_action = no_zone6();
        pna_direct_counter = zone6_hits;
        size = 512;
    }

    action permit() { policy_hits.count(); }
    action permit_marked(bit<6> dscp) {
        policy_hits.count();
        hdr.ipv4.dscp = dscp;
        hdr.ipv6.dscp = dscp;
    }
    action meter_discovery() {
        policy_hits.count();
        meta.meterBucket = bucket_hash.get_hash(8w0, { meta.source }, 8w255);
    }
    action refuse() {
        policy_hits.count();
        meta.refused = true;
    }
    table service_policy {
        key = {
            meta.zone             : ternary @name("zone");
            hdr.nlMsg.isValid()   : exact @name("network_msg");
            meta.pduType          : ternary @name("pdu_type");
            hdr.service.choice    : ternary @name("service");
            hdr.npdu.priority     : range @name("priority");
        }
        actions = { permit; permit_marked; meter_discovery; refuse; }
        const default_action = refuse();
        pna_direct_counter = policy_hits;
        const entries = {
            // Network layer messages (routing tables, Who-Is-Router) only
            // between the routers of the field zone.
            (ZONE_FIELD, true, _, _, 0 .. 3)                          : permit();
            // Life-safety and critical-equipment reports are marked EF.
            (ZONE_FIELD, false, PDU_UNCONFIRMED, USVC_COV_NOTIFY, 2 .. 3) : permit_marked(46);
            (ZONE_FIELD, false, PDU_UNCONFIRMED, _, 0 .. 3)           : permit();
            // Alarm and event notifications, and answers to requests.
            (ZONE_FIELD, false, PDU_CONFIRMED, 8w0 &&& 8w0xfc, 0 .. 3) : permit();
            (ZONE_FIELD, false, 4w2 &&& 4w0xe, _, 0 .. 3)             : permit();
            (ZONE_FIELD, false, 4w4 &&& 4w0xc, _, 0 .. 3)             : permit();
            (ZONE_WORKSTATION, false, PDU_UNCONFIRMED, USVC_WHO_IS, 0 .. 3)  : meter_discovery();
            (ZONE_WORKSTATION, false, PDU_UNCONFIRMED, USVC_WHO_HAS, 0 .. 3) : meter_discovery();
            (ZONE_WORKSTATION, false, PDU_CONFIRMED, SVC_REINIT, 0 .. 1)     : permit_marked(34);
            (ZONE_WORKSTATION, false, _, _, 0 .. 3)                   : permit();
            (ZONE_GUEST, false, PDU_CONFIRMED, SVC_READ_PROP, 0 .. 0)        : permit();
            (ZONE_GUEST, false, PDU_CONFIRMED, SVC_READ_PROP_MULTI, 0 .. 0)  : permit();
            (ZONE_GUEST, false, PDU_UNCONFIRMED, USVC_WHO_IS, 0 .. 0)        : meter_discovery();
            (ZONE_GUEST, false, PDU_UNCONFIRMED, USVC_I_AM, 0 .. 0)          : permit();
            // Attempts to change anything from outside the workstations
            // get entries of their own, so that they are counted apart.
            (_, false, PDU_CONFIRMED, SVC_WRITE_PROP, 0 .. 3)         : refuse();
            (_, false, PDU_CONFIRMED, SVC_WRITE_MULTI, 0 .. 3)        : refuse();
            (_, false, PDU_CONFIRMED, SVC_DCC, 0 .. 3)                : refuse();
        }
        size = 64;
    }

    action to_network(PortId_t port) { out_port = port; }
    table remote_networks {
        key = { hdr.dnet.net : exact @name("network"); }
        actions = { to_network; NoAction; }
        const default_action = NoAction();
        size = 256;
    }

    apply {
        if (!hdr.npdu.isValid() || istd.parser_error != error.NoError) {
            // Not BACnet, or broken: what is not understood is inspected.
            send_to_port(hdr.bvlc.isValid() ? INSPECTION_VPORT : ROUTER_VPORT);
            return;
        }
        if (hdr.ipv4.isValid()) {
            meta.src4 = effective_source(hdr.ipv4, hdr.bvlcExt.fwd4);
            meta.source = (bit<128>) meta.src4;
            zones4.apply();
        } else {
            meta.source = hdr.ipv6.srcAddr;
            zones6.apply();
        }
        switch (service_policy.apply().action_run) {
            meter_discovery: {
                if (discovery_rate.execute(meta.meterBucket) == PNA_MeterColor_t.RED) {
                    meta.refused = true;
                }
            }
            default: {}
        }
        if (meta.refused) {
            refusals.write(meta.zone, refusals.read(meta.zone) + 1);
            send_to_port(INSPECTION_VPORT);
            return;
        }
        if (hdr.dnet.isValid()) {
            remote_networks.apply();
            // The router behind us counts the hop; a message that has
            // none left would loop, so it is inspected instead.
            if (hdr.hop.hops == 0) {
                out_port = INSPECTION_VPORT;
            }
        }
        send_to_port(out_port);
    }
}

control BacnetDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4_sum;
    apply {
        ipv4_sum.clear();
        ipv4_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                       hdr.ipv4.totalLen, hdr.ipv4.identification,
                       hdr.ipv4.flags, hdr.ipv4.fragOffset,
                       hdr.ipv4.ttl, hdr.ipv4.protocol,
                       hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipv4_sum.get();
        // The headers struct lists them in wire order.
        pkt.emit(hdr);
    }
}

PNA_NIC(BacnetParser(), BacnetControl(), BacnetDeparser()) main;
