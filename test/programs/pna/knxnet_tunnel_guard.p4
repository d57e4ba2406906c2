// A guard in front of a KNXnet/IP interface (ISO 22510), the gateway
// between an IP network and a building's KNX twisted-pair bus. Tunnelling
// clients first connect; the NIC learns each channel from the server's
// CONNECT_RESPONSE (a register per channel id holds the client's address
// and the next sequence number) and forgets it on a DISCONNECT. A
// TUNNELLING_REQUEST must come from its channel's client with the expected
// sequence number; the one before it is a repeat whose acknowledgement was
// lost, and for a short telegram the NIC answers it with the
// TUNNELLING_ACK itself (the standard says to acknowledge and discard it).
// The telegram inside (cEMI L_Data) is checked against a group-address
// policy per client prefix and kind of service (read, write, response;
// device management from the IP side is refused). Routing indications to
// the KNX multicast group lose one hop, and die at zero. Events are counted
// and each channel is metered.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> KNX_PORT = 3671;
const PortId_t GATEWAY_PORT = (PortId_t) 32w0;
const PortId_t NET_PORT = (PortId_t) 32w1;

enum bit<16> service_t {
    CONNECT_REQUEST     = 0x0205,
    CONNECT_RESPONSE    = 0x0206,
    DISCONNECT_REQUEST  = 0x0209,
    DISCONNECT_RESPONSE = 0x020a,
    TUNNELLING_REQUEST  = 0x0420,
    TUNNELLING_ACK      = 0x0421,
    ROUTING_INDICATION  = 0x0530
}

enum bit<2> apci_kind_t { READ = 0, RESPONSE = 1, WRITE = 2, MANAGEMENT = 3 }

enum bit<8> event_t {
    TUNNELLED   = 0,
    REPEAT_ACK  = 1,
    REPEAT      = 2,
    OUT_OF_SEQ  = 3,
    NO_CHANNEL  = 4,
    DENIED      = 5,
    ROUTED      = 6,
    HOPS_OUT    = 7,
    FLOOD       = 8,
    MALFORMED   = 9
}

error { BadKnxHeader, AdditionalInfo }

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

header knx_t {
    bit<8>    headerLength;
    bit<8>    version;
    service_t service;
    bit<16>   totalLength;
}

header conn_header_t {
    bit<8> structLength;
    bit<8> channel;
    bit<8> sequence;
    bit<8> status;
}

header conn_response_t {
    bit<8> channel;
    bit<8> status;
}

header_union knx_body_t {
    conn_header_t   tunnel;
    conn_response_t response;
}

header cemi_t {
    bit<8>  messageCode;
    bit<8>  addInfoLength;
    bit<8>  ctrl1;
    bit<1>  groupAddress;
    bit<3>  hopCount;
    bit<4>  extFormat;
    bit<16> source;
    bit<16> destination;
    bit<8>  npduLength;
    bit<6>  tpci;
    bit<4>  apci;
    bit<6>  data;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    knx_t      knx;
    knx_body_t body;
    cemi_t     cemi;
}

struct meta_t {
    apci_kind_t kind;
    bit<32>     channel;
}

parser KnxParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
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
        transition select(hdr.udp.dstPort, hdr.udp.srcPort) {
            (KNX_PORT, _): parse_knx;
            (_, KNX_PORT): parse_knx;
            default: accept;
        }
    }
    state parse_knx {
        pkt.extract(hdr.knx);
        verify(hdr.knx.headerLength == 6 && hdr.knx.version == 0x10, error.BadKnxHeader);
        transition select(hdr.knx.service) {
            service_t.TUNNELLING_REQUEST: parse_tunnel_cemi;
            service_t.TUNNELLING_ACK: parse_tunnel;
            service_t.CONNECT_RESPONSE: parse_response;
            service_t.DISCONNECT_REQUEST: parse_response;
            service_t.DISCONNECT_RESPONSE: parse_response;
            service_t.ROUTING_INDICATION: parse_cemi;
            default: accept;
        }
    }
    state parse_tunnel {
        pkt.extract(hdr.body.tunnel);
        verify(hdr.body.tunnel.structLength == 4, error.BadKnxHeader);
        transition accept;
    }
    state parse_tunnel_cemi {
        pkt.extract(hdr.body.tunnel);
        verify(hdr.body.tunnel.structLength == 4, error.BadKnxHeader);
        transition parse_cemi;
    }
    state parse_response {
        pkt.extract(hdr.body.response);
        transition accept;
    }
    state parse_cemi {
        pkt.extract(hdr.cemi);
        verify(hdr.cemi.addInfoLength == 0, error.AdditionalInfo);
        transition accept;
    }
}

control KnxControl(inout headers_t hdr, inout meta_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, event_t>(10, PNA_CounterType_t.PACKETS) events;
    // Per channel: the client's address (0: no channel) and the next sequence.
    Register<bit<32>, bit<32>>(256) channel_client;
    Register<bit<8>, bit<32>>(256) channel_sequence;
    Meter<bit<32>>(256, PNA_MeterType_t.PACKETS) channel_rate;

    action kind(apci_kind_t k) { meta.kind = k; }
    // The four APCI bits of the telegram: 0 read, 1 response, 2 write; the
    // rest manage devices (memory, properties, addresses).
    table apci_kinds {
        key = { hdr.cemi.apci : ternary; }
        actions = { kind; }
        const default_action = kind(apci_kind_t.MANAGEMENT);
        const entries = {
            4w0 &&& 4w0xf : kind(apci_kind_t.READ);
            4w1 &&& 4w0xf : kind(apci_kind_t.RESPONSE);
            4w2 &&& 4w0xf : kind(apci_kind_t.WRITE);
        }
    }

    action permit() { }
    action deny() {
        events.count(event_t.DENIED);
        drop_packet();
    }
    table group_policy {
        key = {
            hdr.ipv4.srcAddr      : lpm @name("client");
            hdr.cemi.groupAddress : exact @name("is_group");
            hdr.cemi.destination  : ternary @name("group");
            meta.kind             : exact @name("kind");
        }
        actions = { permit; deny; }
        const default_action = deny();
        size = 1024;
    }

    // A short repeat becomes the acknowledgement the client missed.
    action acknowledge() {
        bit<48> mac = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = mac;
        bit<32> addr = hdr.ipv4.dstAddr;
        hdr.ipv4.dstAddr = hdr.ipv4.srcAddr;
        hdr.ipv4.srcAddr = addr;
        hdr.ipv4.ttl = 64;
        hdr.ipv4.totalLen = 20 + 8 + 10;
        bit<16> port = hdr.udp.dstPort;
        hdr.udp.dstPort = hdr.udp.srcPort;
        hdr.udp.srcPort = port;
        hdr.udp.length = 8 + 10;
        hdr.udp.checksum = 0;
        hdr.knx.service = service_t.TUNNELLING_ACK;
        hdr.knx.totalLength = 10;
        hdr.body.tunnel.status = 0;
        hdr.cemi.setInvalid();
        send_to_port(istd.input_port);
    }

    apply {
        if (istd.parser_error != error.NoError) {
            events.count(event_t.MALFORMED);
            drop_packet();
            return;
        }
        if (!hdr.knx.isValid()) {
            send_to_port(istd.input_port == GATEWAY_PORT ? NET_PORT : GATEWAY_PORT);
            return;
        }
        if (istd.input_port == GATEWAY_PORT) {
            // The gateway's answers open and close the channels.
            if (hdr.body.response.isValid()) {
                meta.channel = (bit<32>) hdr.body.response.channel;
                if (hdr.knx.service == service_t.CONNECT_RESPONSE && hdr.body.response.status == 0) {
                    channel_client.write(meta.channel, hdr.ipv4.dstAddr);
                    channel_sequence.write(meta.channel, 0);
                } else if (hdr.knx.service != service_t.CONNECT_RESPONSE) {
                    channel_client.write(meta.channel, 0);
                }
            }
            send_to_port(NET_PORT);
            return;
        }
        if (hdr.body.response.isValid() && hdr.knx.service != service_t.CONNECT_RESPONSE) {
            // A client's disconnect.
            channel_client.write((bit<32>) hdr.body.response.channel, 0);
        }
        if (hdr.cemi.isValid()) {
            apci_kinds.apply();
            switch (group_policy.apply().action_run) {
                deny: { return; }
                default: { }
            }
        }
        if (hdr.knx.service == service_t.ROUTING_INDICATION) {
            if (hdr.cemi.hopCount == 0) {
                events.count(event_t.HOPS_OUT);
                drop_packet();
                return;
            }
            hdr.cemi.hopCount = hdr.cemi.hopCount - 1;
            events.count(event_t.ROUTED);
        } else if (hdr.knx.service == service_t.TUNNELLING_REQUEST) {
            meta.channel = (bit<32>) hdr.body.tunnel.channel;
            bit<32> client = channel_client.read(meta.channel);
            if (client == 0 || client != hdr.ipv4.srcAddr) {
                events.count(event_t.NO_CHANNEL);
                drop_packet();
                return;
            }
            if (channel_rate.execute(meta.channel) == PNA_MeterColor_t.RED) {
                events.count(event_t.FLOOD);
                drop_packet();
                return;
            }
            bit<8> expected = channel_sequence.read(meta.channel);
            bit<8> sequence = hdr.body.tunnel.sequence;
            if (sequence == expected - 1) {
                // One data byte at most: the telegram ends with the headers.
                if (hdr.cemi.npduLength <= 1) {
                    events.count(event_t.REPEAT_ACK);
                    acknowledge();
                    return;
                }
                events.count(event_t.REPEAT);
            } else if (sequence != expected) {
                events.count(event_t.OUT_OF_SEQ);
                drop_packet();
                return;
            } else {
                channel_sequence.write(meta.channel, expected + 1);
                events.count(event_t.TUNNELLED);
            }
        }
        send_to_port(GATEWAY_PORT);
    }
}

control KnxDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;
    apply {
        ip_sum.clear();
        ip_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                     hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                     hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ip_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.knx);
        pkt.emit(hdr.body);
        pkt.emit(hdr.cemi);
    }
}

PNA_NIC(KnxParser(), KnxControl(), KnxDeparser()) main;
