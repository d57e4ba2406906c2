// A guard on the NIC of a LoRaWAN network server, for the UDP protocol
// that packet forwarders on the gateways speak (port 1700, over IPv4 or
// IPv6). Each datagram starts with a protocol version (1 or 2), a random
// token and a message identifier; the messages a gateway sends (PUSH_DATA
// with radio packets, PULL_DATA keepalives, TX_ACK) then carry the
// gateway's 64-bit EUI.
//
// Gateways are known by EUI. Each known gateway has a site, a tenant vport
// (the network server instance of its operator), a direct meter and a
// direct counter. The site a gateway belongs to must match the site its
// source address is in (a second table, by prefix); a gateway heard from
// elsewhere is taken as spoofed. Unknown gateways and spoofed ones go to
// the onboarding vport; uplink data beyond a gateway's rate goes to the
// overflow vport, keepalives always pass. The time of the last keepalive
// of each gateway is kept in a register, so that the control plane can see
// which gateways are alive. Downlink messages from the servers go out
// with the class that keeps the receive windows' timing.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDP = 17;
const bit<16> FORWARDER_PORT = 1700;

const bit<8> MSG_PUSH_DATA = 0x00;
const bit<8> MSG_PUSH_ACK  = 0x01;
const bit<8> MSG_PULL_DATA = 0x02;
const bit<8> MSG_PULL_RESP = 0x03;
const bit<8> MSG_PULL_ACK  = 0x04;
const bit<8> MSG_TX_ACK    = 0x05;

const bit<6> DSCP_EF = 46;
const bit<6> DSCP_AF41 = 34;

typedef bit<10> GatewayIdx_t;
typedef bit<8>  Site_t;

const PortId_t UPLINK = (PortId_t) 32w0;
const PortId_t ONBOARDING_VPORT = (PortId_t) 32w0x1e0;
const PortId_t OVERFLOW_VPORT = (PortId_t) 32w0x1e1;

error { UnknownForwarderVersion }

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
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

header ipv6_t {
    bit<4>   version;
    bit<6>   dscp;
    bit<2>   ecn;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header forwarder_t {
    bit<8>  version;
    bit<16> token;
    bit<8>  identifier;
}

header gateway_eui_t {
    bit<64> eui;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    ipv6_t        ipv6;
    udp_t         udp;
    forwarder_t   forwarder;
    gateway_eui_t gateway;
}

struct metadata_t {
    bit<128>         src;          // the source address, IPv4 in the low bits
    bool             fromServer;
    GatewayIdx_t     gateway;
    Site_t           gatewaySite;
    Site_t           addressSite;
    PortId_t         tenant;
    PNA_MeterColor_t colour;
    bit<6>           origDscp;
}

parser ForwarderParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                       in pna_main_parser_input_metadata_t istd) {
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
        meta.src = (bit<128>) hdr.ipv4.srcAddr;
        meta.origDscp = hdr.ipv4.dscp;
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.src = hdr.ipv6.srcAddr;
        transition select(hdr.ipv6.nextHdr) {
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.srcPort, hdr.udp.dstPort) {
            (_, FORWARDER_PORT): parse_forwarder;
            (FORWARDER_PORT, _): parse_forwarder;
            default: accept;
        }
    }
    state parse_forwarder {
        pkt.extract(hdr.forwarder);
        verify(hdr.forwarder.version == 1 || hdr.forwarder.version == 2,
               error.UnknownForwarderVersion);
        transition select(hdr.forwarder.identifier) {
            MSG_PUSH_DATA: parse_gateway;
            MSG_PULL_DATA: parse_gateway;
            MSG_TX_ACK: parse_gateway;
            default: accept;
        }
    }
    state parse_gateway {
        pkt.extract(hdr.gateway);
        transition accept;
    }
}

control ForwarderControl(inout headers_t hdr, inout metadata_t meta,
                         in pna_main_input_metadata_t istd,
                         inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.PACKETS) gateway_rate;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) gateway_traffic;
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) downlink_hits;
    Register<bit<32>, GatewayIdx_t>(1024) last_keepalive;
    Register<bit<32>, GatewayIdx_t>(1024) spoofed;

    // --- Gateways ----------------------------------------------------------
    action gateway(GatewayIdx_t index, Site_t site, PortId_t tenant) {
        meta.colour = gateway_rate.execute();
        gateway_traffic.count();
        meta.gateway = index;
        meta.gatewaySite = site;
        meta.tenant = tenant;
    }
    action unknown_gateway() {
        gateway_traffic.count();
        meta.colour = PNA_MeterColor_t.GREEN;
        meta.tenant = ONBOARDING_VPORT;
    }
    table gateways {
        key = { hdr.gateway.eui : exact @name("gateway_eui"); }
        actions = { gateway; unknown_gateway; }
        const default_action = unknown_gateway();
        pna_direct_meter = gateway_rate;
        pna_direct_counter = gateway_traffic;
        size = 1024;
    }

    // --- Where the gateways' backhaul addresses are -------------------------
    action at_site(Site_t site) {
        meta.addressSite = site;
    }
    action no_site() {
        meta.addressSite = 0;
    }
    table sites {
        key = {
            hdr.ipv4.isValid() : exact @name("is_ipv4");
            meta.src           : lpm @name("src");
        }
        actions = { at_site; no_site; }
        const default_action = no_site();
        size = 256;
    }

    // --- Downlink from the servers -----------------------------------------
    action downlink(bit<6> dscp) {
        downlink_hits.count();
        hdr.ipv4.dscp = dscp;
        hdr.ipv6.dscp = dscp;
        send_to_port(UPLINK);
    }
    action downlink_unchanged() {
        downlink_hits.count();
        send_to_port(UPLINK);
    }
    table downlink_class {
        key = { hdr.forwarder.identifier : exact @name("identifier"); }
        actions = { downlink; downlink_unchanged; }
        const default_action = downlink_unchanged();
        pna_direct_counter = downlink_hits;
        const entries = {
            // Transmit requests must reach the gateway before the receive
            // window opens; acknowledgements are less urgent.
            MSG_PULL_RESP : downlink(DSCP_EF);
            MSG_PUSH_ACK  : downlink(DSCP_AF41);
            MSG_PULL_ACK  : downlink(DSCP_AF41);
        }
        size = 8;
    }

    apply {
        meta.fromServer = istd.input_port != UPLINK;
        if (!hdr.forwarder.isValid()) {
            send_to_port(meta.fromServer ? UPLINK : ONBOARDING_VPORT);
            return;
        }
        if (meta.fromServer) {
            downlink_class.apply();
            return;
        }
        if (istd.parser_error != error.NoError || !hdr.gateway.isValid()) {
            // Bad versions, and messages no gateway should send.
            send_to_port(ONBOARDING_VPORT);
            return;
        }
        if (gateways.apply().hit) {
            sites.apply();
            if (meta.addressSite != meta.gatewaySite) {
                spoofed.write(meta.gateway, spoofed.read(meta.gateway) + 1);
                send_to_port(ONBOARDING_VPORT);
                return;
            }
            if (hdr.forwarder.identifier == MSG_PULL_DATA) {
                last_keepalive.write(meta.gateway, (bit<32>) ((bit<64>) istd.timestamp >> 20));
            } else if (hdr.forwarder.identifier == MSG_PUSH_DATA
                       && meta.colour == PNA_MeterColor_t.RED) {
                send_to_port(OVERFLOW_VPORT);
                return;
            }
        }
        send_to_port(meta.tenant);
    }
}

control ForwarderDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                          in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4_sum;
    apply {
        // Downlink remarking changes the DSCP: swap the header's first
        // word in the sum, which also holds for headers with options.
        ipv4_sum.set_state(~hdr.ipv4.hdrChecksum);
        ipv4_sum.subtract({ hdr.ipv4.version, hdr.ipv4.ihl, meta.origDscp, hdr.ipv4.ecn });
        ipv4_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn });
        hdr.ipv4.hdrChecksum = ipv4_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.forwarder);
        pkt.emit(hdr.gateway);
    }
}

PNA_NIC(ForwarderParser(), ForwarderControl(), ForwarderDeparser()) main;
