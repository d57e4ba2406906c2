// The UDP small services of a network appliance, served by its NIC: echo
// (port 7) turns the datagram round (addresses and ports swapped, so both
// checksums stay right but for the IPv4 TTL, which is set afresh and
// patched into the header checksum), discard (port 9) is counted and
// sunk, and the services the appliance does not offer (daytime, quote of
// the day, chargen) are refused into the sink. Everything else goes to the
// host.
//
// The classic abuse is a forged request from another small service's port,
// which makes two servers echo at each other for ever: requests from those
// ports, and from port 0, are never answered. The addresses that offer the
// services (IPv4 and IPv6) are in a table; each has a meter capping the
// echoes it sends, and a direct counter per service counts the requests.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDP = 17;
const bit<8>  REPLY_TTL = 64;

const PortId_t HOST_VPORT = (PortId_t) 32w0x100;
const PortId_t SINK_VPORT = (PortId_t) 32w0x1ff;

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  tos;    bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}
header ipv6_t {
    bit<4> version; bit<8> trafficClass; bit<20> flowLabel;
    bit<16> payloadLen; bit<8> nextHdr; bit<8> hopLimit;
    bit<128> srcAddr; bit<128> dstAddr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
    udp_t      udp;
}

struct metadata_t {
    bit<128> dstAddr;
    bit<8>   origTtl;
}

parser SmallParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        meta.dstAddr = (bit<128>) hdr.ipv4.dstAddr;
        meta.origTtl = hdr.ipv4.ttl;
        transition select(hdr.ipv4.ihl, hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0b000 &&& 0b001, 0, PROTO_UDP): parse_udp;     // not a fragment
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.dstAddr = hdr.ipv6.dstAddr;
        transition select(hdr.ipv6.nextHdr) { PROTO_UDP: parse_udp; default: accept; }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition accept;
    }
}

control SmallControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) requests;
    Meter<bit<8>>(256, PNA_MeterType_t.PACKETS) echo_rate;
    Register<bit<32>, bit<8>>(256) capped;

    bit<8> addressIndex = 0;

    action serves(bit<8> index) { addressIndex = index; }
    action not_served() { send_to_port(HOST_VPORT); exit; }
    table addresses {
        key = {
            hdr.ipv6.isValid() : exact @name("is_ipv6");
            meta.dstAddr       : exact @name("address");
        }
        actions = { serves; not_served; }
        const default_action = not_served();
        size = 256;
    }

    action forged() { send_to_port(SINK_VPORT); exit; }
    action genuine() {}
    table source_ports {
        key = { hdr.udp.srcPort : exact @name("source_port"); }
        actions = { forged; genuine; }
        const default_action = genuine();
        const entries = {
            0  : forged();
            7  : forged();     // echo
            13 : forged();     // daytime
            17 : forged();     // quote of the day
            19 : forged();     // chargen
        }
        size = 16;
    }

    action echo() { requests.count(); }
    action discard() { requests.count(); send_to_port(SINK_VPORT); }
    action refuse() { requests.count(); send_to_port(SINK_VPORT); }
    action to_host() { requests.count(); send_to_port(HOST_VPORT); }
    table services {
        key = { hdr.udp.dstPort : exact @name("service_port"); }
        actions = { echo; discard; refuse; to_host; }
        const default_action = to_host();
        pna_direct_counter = requests;
        const entries = {
            7  : echo();
            9  : discard();
            13 : refuse();
            17 : refuse();
            19 : refuse();
        }
        size = 16;
    }

    apply {
        if (!hdr.udp.isValid() || istd.parser_error != error.NoError) {
            send_to_port(HOST_VPORT);
            return;
        }
        addresses.apply();
        if (hdr.udp.dstPort == 7) {
            source_ports.apply();
        }
        switch (services.apply().action_run) {
            echo: {
                if (echo_rate.execute(addressIndex) == PNA_MeterColor_t.RED) {
                    capped.write(addressIndex, capped.read(addressIndex) + 1);
                    send_to_port(SINK_VPORT);
                    return;
                }
                bit<48> mac = hdr.ethernet.dstAddr;
                hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
                hdr.ethernet.srcAddr = mac;
                if (hdr.ipv4.isValid()) {
                    bit<32> a = hdr.ipv4.dstAddr;
                    hdr.ipv4.dstAddr = hdr.ipv4.srcAddr;
                    hdr.ipv4.srcAddr = a;
                    hdr.ipv4.ttl = REPLY_TTL;
                } else {
                    bit<128> a6 = hdr.ipv6.dstAddr;
                    hdr.ipv6.dstAddr = hdr.ipv6.srcAddr;
                    hdr.ipv6.srcAddr = a6;
                    hdr.ipv6.hopLimit = REPLY_TTL;
                }
                bit<16> p = hdr.udp.dstPort;
                hdr.udp.dstPort = hdr.udp.srcPort;
                hdr.udp.srcPort = p;
                send_to_port(istd.input_port);
            }
            default: {}
        }
    }
}

control SmallDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.set_state(~hdr.ipv4.hdrChecksum);
        ck.subtract({ meta.origTtl, hdr.ipv4.protocol });
        ck.add({ hdr.ipv4.ttl, hdr.ipv4.protocol });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(SmallParser(), SmallControl(), SmallDeparser()) main;
