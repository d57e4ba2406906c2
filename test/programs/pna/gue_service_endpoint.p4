// gue_service_endpoint: terminates Generic UDP Encapsulation (GUE) tunnels
// that a front-end load balancer sends to this host, and spreads the inner
// flows over the service's backend VMs.
//
// A packet to one of our tunnel addresses on a GUE port is either a GUE
// header (version 0) followed by its optional 32-bit words and the inner
// IPv4 or IPv6 packet, or "direct" GUE (version 1) where the inner IP header
// follows UDP at once. Optional word 0 carries the tenant when the T flag is
// set; otherwise the tunnel address names the tenant. GUE control messages
// are counted per control type and handed to the control vport.
//
// The inner packet keeps the outer Ethernet header and loses the outer IPv4,
// UDP and GUE headers. An action selector picks the backend vport from the
// tenant's service (destination address and port) by a hash of the inner
// flow. Each tenant is metered: yellow packets have their AF drop precedence
// raised, red ones are discarded (sent to the sink vport; the NIC cannot
// drop). An inner IPv6 packet without a flow label gets one from the flow
// hash; the inner IPv4 checksum is recomputed on the way out.
#include <core.p4>
#include <pna.p4>

typedef bit<48>  MacAddr_t;
typedef bit<128> IpAddr_t;      // IPv4 addresses are kept IPv4-mapped
typedef bit<12>  Tenant_t;

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_IPV4 = 4;   const bit<8> PROTO_IPV6 = 41;
const bit<8>  PROTO_TCP  = 6;   const bit<8> PROTO_UDP  = 17;
const bit<5>  GUE_MAX_WORDS = 4;    // optional words we keep; longer headers are refused
const bit<16> GUE_FLAG_TENANT = 0x8000;
const PortId_t HOST_STACK_PORT = (PortId_t) 32w0;
const PortId_t CONTROL_PORT    = (PortId_t) 32w1;
const PortId_t SINK_PORT       = (PortId_t) 32w0x3f;

enum Path_t { NOT_OURS, DATA, CONTROL, DISCARD }
error { GueHeaderTooLong }

header ethernet_t { MacAddr_t dstAddr; MacAddr_t srcAddr; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<6> dscp; bit<2> ecn; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum; bit<32> srcAddr; bit<32> dstAddr;
}
header ipv6_t {
    bit<4> version; bit<6> dscp; bit<2> ecn; bit<20> flowLabel;
    bit<16> payloadLen; bit<8> nextHdr; bit<8> hopLimit; IpAddr_t srcAddr; IpAddr_t dstAddr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
header gue_t { bit<2> version; bit<1> ctl; bit<5> hlen; bit<8> protoCtype; bit<16> flags; }
header gue_word_t { bit<32> value; }
header l4_ports_t { bit<16> srcPort; bit<16> dstPort; }

header_union inner_ip_t { ipv4_t v4; ipv6_t v6; }

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        outer_ipv4;
    udp_t         udp;
    gue_t         gue;
    gue_word_t[4] gue_words;
    inner_ip_t    ip;
    l4_ports_t    l4;
}

struct flow_t { IpAddr_t src; IpAddr_t dst; bit<8> proto; bit<16> sport; bit<16> dport; bit<6> dscp; }

struct metadata_t {
    flow_t   flow;
    bit<5>   words_left;
    Tenant_t tenant;
    Path_t   path;
}

IpAddr_t v4_mapped(in bit<32> addr) { return 80w0 ++ 16w0xffff ++ addr; }

// An AF class (AF11..AF43) one drop precedence higher, up to the highest;
// other code points are left alone.
bit<6> raise_drop_precedence(in bit<6> dscp) {
    bit<3> cls = dscp[5:3];
    bit<2> dp = dscp[2:1];
    if (cls >= 1 && cls <= 4 && dscp[0:0] == 0 && dp < 3) {
        return cls ++ (dp + 1) ++ 1w0;
    }
    return dscp;
}

// The inner IP packet, IPv4 or IPv6 by its first nibble, and its ports.
parser InnerIp(packet_in pkt, out inner_ip_t ip, out l4_ports_t l4, inout flow_t flow) {
    state start {
        transition select(pkt.lookahead<bit<4>>()) { 4: v4; 6: v6; default: accept; }
    }
    state v4 {
        pkt.extract(ip.v4);
        flow = { v4_mapped(ip.v4.srcAddr), v4_mapped(ip.v4.dstAddr), ip.v4.protocol, 0, 0, ip.v4.dscp };
        transition select(ip.v4.ihl, ip.v4.fragOffset, ip.v4.protocol) {
            (5, 0, PROTO_TCP): ports;
            (5, 0, PROTO_UDP): ports;
            default: accept;
        }
    }
    state v6 {
        pkt.extract(ip.v6);
        flow = { ip.v6.srcAddr, ip.v6.dstAddr, ip.v6.nextHdr, 0, 0, ip.v6.dscp };
        transition select(ip.v6.nextHdr) { PROTO_TCP: ports; PROTO_UDP: ports; default: accept; }
    }
    state ports {
        pkt.extract(l4);
        flow.sport = l4.srcPort;
        flow.dport = l4.dstPort;
        transition accept;
    }
}

parser GueParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(4) gue_ports;
    InnerIp() inner;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) { ETHERTYPE_IPV4: outer_ipv4; default: accept; }
    }
    state outer_ipv4 {
        pkt.extract(hdr.outer_ipv4);
        transition select(hdr.outer_ipv4.ihl, hdr.outer_ipv4.fragOffset, hdr.outer_ipv4.protocol) {
            (5, 0, PROTO_UDP): outer_udp;
            default: accept;
        }
    }
    state outer_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) { gue_ports: gue_version; default: accept; }
    }
    // Version 0 is a GUE header; version 1 is the inner IP header itself,
    // whose first nibble (0100 or 0110) starts with the bits 01.
    state gue_version {
        transition select(pkt.lookahead<bit<4>>()) {
            4w0b0000 &&& 4w0b1100: gue_header;
            4: inner_ip;
            6: inner_ip;
            default: accept;
        }
    }
    state gue_header {
        pkt.extract(hdr.gue);
        verify(hdr.gue.hlen <= GUE_MAX_WORDS, error.GueHeaderTooLong);
        meta.words_left = hdr.gue.hlen;
        transition gue_words;
    }
    state gue_words {
        transition select(meta.words_left) { 0: gue_payload; default: gue_word; }
    }
    state gue_word {
        pkt.extract(hdr.gue_words.next);
        meta.words_left = meta.words_left - 1;
        transition gue_words;
    }
    state gue_payload {
        transition select(hdr.gue.ctl, hdr.gue.protoCtype) {
            (0, PROTO_IPV4): inner_ip;
            (0, PROTO_IPV6): inner_ip;
            default: accept;      // control messages, other payloads
        }
    }
    state inner_ip {
        inner.apply(pkt, hdr.ip, hdr.l4, meta.flow);
        transition accept;
    }
}

// Meters the tenant and marks the inner packet by the colour.
control TenantPolicer(inout inner_ip_t ip, inout metadata_t meta) {
    Meter<Tenant_t>(4096, PNA_MeterType_t.PACKETS) tenant_rate;
    apply {
        PNA_MeterColor_t colour = tenant_rate.execute(meta.tenant);
        if (colour == PNA_MeterColor_t.RED) {
            meta.path = Path_t.DISCARD;
        } else if (colour == PNA_MeterColor_t.YELLOW) {
            bit<6> dscp = raise_drop_precedence(meta.flow.dscp);
            if (ip.v4.isValid()) {
                ip.v4.dscp = dscp;
            } else if (ip.v6.isValid()) {
                ip.v6.dscp = dscp;
            }
        }
    }
}

control GueControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 1024, 10) backend_groups;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) backend_hits;
    Register<bit<32>, bit<8>>(256) control_msgs;
    Hash<bit<20>>(PNA_HashAlgorithm_t.CRC32) flow_label_hash;
    TenantPolicer() policer;

    action terminate(Tenant_t tenant) {
        meta.tenant = tenant;
        meta.path = hdr.gue.isValid() && hdr.gue.ctl == 1 ? Path_t.CONTROL : Path_t.DATA;
    }
    action pass_to_host() { meta.path = Path_t.NOT_OURS; }
    table tunnel_addresses {
        key = {
            hdr.outer_ipv4.dstAddr : exact @name("addr");
            hdr.udp.dstPort        : exact @name("port");
        }
        actions = { terminate; pass_to_host; }
        default_action = pass_to_host();
        size = 64;
    }

    action to_backend(PortId_t vport, MacAddr_t mac) {
        backend_hits.count();
        hdr.ethernet.dstAddr = mac;
        send_to_port(vport);
    }
    table backends {
        key = {
            meta.tenant     : exact @name("tenant");
            meta.flow.dst   : exact @name("service_addr");
            meta.flow.proto : exact @name("proto");
            meta.flow.dport : exact @name("service_port");
            meta.flow.src   : selector;
            meta.flow.sport : selector;
        }
        actions = { to_backend; }
        pna_implementation = backend_groups;
        pna_direct_counter = backend_hits;
        size = 16384;
    }

    apply {
        meta.path = Path_t.NOT_OURS;
        if (istd.parser_error != error.NoError) {
            meta.path = Path_t.DISCARD;
        } else if (hdr.udp.isValid() && (hdr.gue.isValid() || hdr.ip.v4.isValid() || hdr.ip.v6.isValid())) {
            switch (tunnel_addresses.apply().action_run) {
                terminate: {
                    if (hdr.gue.isValid() && (hdr.gue.flags & GUE_FLAG_TENANT) != 0 &&
                        hdr.gue_words[0].isValid()) {
                        meta.tenant = (Tenant_t) hdr.gue_words[0].value;
                    }
                }
            }
        }

        if (meta.path == Path_t.CONTROL) {
            bit<8> ctype = hdr.gue.protoCtype;
            control_msgs.write(ctype, control_msgs.read(ctype) + 1);
            send_to_port(CONTROL_PORT);
        } else if (meta.path == Path_t.DATA) {
            if (!hdr.ip.v4.isValid() && !hdr.ip.v6.isValid()) {
                meta.path = Path_t.DISCARD;      // a payload we cannot deliver
            } else {
                policer.apply(hdr.ip, meta);
            }
        }
        if (meta.path == Path_t.DATA) {
            hdr.outer_ipv4.setInvalid();
            hdr.udp.setInvalid();
            hdr.gue.setInvalid();
            hdr.gue_words.pop_front(4);
            if (hdr.ip.v4.isValid()) {
                hdr.ethernet.etherType = ETHERTYPE_IPV4;
            } else {
                hdr.ethernet.etherType = ETHERTYPE_IPV6;
                if (hdr.ip.v6.flowLabel == 0) {
                    hdr.ip.v6.flowLabel = flow_label_hash.get_hash({ meta.flow.src, meta.flow.dst,
                        meta.flow.proto, meta.flow.sport, meta.flow.dport });
                }
            }
            if (!backends.apply().hit) {
                meta.path = Path_t.DISCARD;      // no backend for this service
            }
        }
        if (meta.path == Path_t.NOT_OURS) {
            send_to_port(HOST_STACK_PORT);
        } else if (meta.path == Path_t.DISCARD) {
            send_to_port(SINK_PORT);
        }
    }
}

control GueDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({ hdr.ip.v4.version, hdr.ip.v4.ihl, hdr.ip.v4.dscp, hdr.ip.v4.ecn,
                 hdr.ip.v4.totalLen, hdr.ip.v4.identification, hdr.ip.v4.flags,
                 hdr.ip.v4.fragOffset, hdr.ip.v4.ttl, hdr.ip.v4.protocol,
                 hdr.ip.v4.srcAddr, hdr.ip.v4.dstAddr });
        hdr.ip.v4.hdrChecksum = ck.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(GueParser(), GueControl(), GueDeparser()) main;
