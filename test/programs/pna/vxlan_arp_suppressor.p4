// ARP suppression on the NIC of a VXLAN tunnel endpoint. The EVPN control
// plane already knows the MAC of every tenant address, so an ARP request
// that a remote VTEP floods into a VNI (to this VTEP's address or to the
// VNI's flood group) needs no flooding to the local machines: the NIC
// answers it for them. The reply is built in place: the inner frame and ARP
// packet turned into the reply of the known MAC, the outer IPv4 header sent
// back to the VTEP that flooded the request, from this VTEP's address,
// with a fresh TTL and header checksum, a UDP source port hashed from the
// inner frame (for the underlay's ECMP) and no UDP checksum.
//
// Requests for addresses the cache does not hold, gratuitous ARPs (which
// the control plane learns from), other inner traffic and all that is not
// VXLAN go to the host's virtual switch. The cache has a direct counter,
// and a register counts the suppressed requests per VNI slot.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_ARP = 0x0806;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_VXLAN = 4789;
const bit<16> ARP_REQUEST = 1;
const bit<16> ARP_REPLY = 2;

const PortId_t HOST_VPORT = (PortId_t) 32w0x100;

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  tos;    bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
header vxlan_t { bit<8> flags; bit<24> reserved; bit<24> vni; bit<8> reserved2; }
header arp_t {
    bit<16> htype; bit<16> ptype; bit<8> hlen; bit<8> plen; bit<16> oper;
    bit<48> sha; bit<32> spa; bit<48> tha; bit<32> tpa;
}

struct headers_t {
    ethernet_t outer_ethernet;
    ipv4_t     outer_ipv4;
    udp_t      outer_udp;
    vxlan_t    vxlan;
    ethernet_t inner_ethernet;
    arp_t      arp;
}

struct metadata_t { }

parser VtepParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.outer_ethernet);
        transition select(hdr.outer_ethernet.etherType) { ETHERTYPE_IPV4: parse_ipv4; default: accept; }
    }
    state parse_ipv4 {
        pkt.extract(hdr.outer_ipv4);
        transition select(hdr.outer_ipv4.ihl, hdr.outer_ipv4.fragOffset, hdr.outer_ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.outer_udp);
        transition select(hdr.outer_udp.dstPort) { PORT_VXLAN: parse_vxlan; default: accept; }
    }
    state parse_vxlan {
        pkt.extract(hdr.vxlan);
        transition select(hdr.vxlan.flags) { 0x08 &&& 0x08: parse_inner; default: accept; }
    }
    state parse_inner {
        pkt.extract(hdr.inner_ethernet);
        transition select(hdr.inner_ethernet.etherType) { ETHERTYPE_ARP: parse_arp; default: accept; }
    }
    state parse_arp {
        pkt.extract(hdr.arp);
        transition select(hdr.arp.htype, hdr.arp.ptype, hdr.arp.hlen, hdr.arp.plen) {
            (1, ETHERTYPE_IPV4, 6, 4): accept;
            default: not_ipv4_arp;
        }
    }
    state not_ipv4_arp { hdr.arp.setInvalid(); transition accept; }
}

control VtepControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) cache_hits;
    Register<bit<32>, bit<10>>(1024) suppressed;
    Hash<bit<14>>(PNA_HashAlgorithm_t.CRC32) entropy;

    bit<32> vtepAddr = 0;
    bit<48> vtepMac = 0;
    bit<48> answer = 0;
    bit<10> vniSlot = 0;

    action local_vtep(bit<32> address, bit<48> mac) { vtepAddr = address; vtepMac = mac; }
    action foreign() { send_to_port(HOST_VPORT); exit; }
    table vteps {
        // This VTEP's own address and the flood groups of its VNIs.
        key = { hdr.outer_ipv4.dstAddr : exact @name("outer_destination"); }
        actions = { local_vtep; foreign; }
        const default_action = foreign();
        size = 1024;
    }

    action vni_known(bit<10> slot) { vniSlot = slot; }
    action vni_unknown() { send_to_port(HOST_VPORT); exit; }
    table vnis {
        key = { hdr.vxlan.vni : exact @name("vni"); }
        actions = { vni_known; vni_unknown; }
        const default_action = vni_unknown();
        size = 1024;
    }

    action known(bit<48> mac) { cache_hits.count(); answer = mac; }
    action unknown() { cache_hits.count(); send_to_port(HOST_VPORT); exit; }
    table arp_cache {
        key = {
            hdr.vxlan.vni : exact @name("vni");
            hdr.arp.tpa   : exact @name("address");
        }
        actions = { known; unknown; }
        const default_action = unknown();
        pna_direct_counter = cache_hits;
        size = 65536;
    }

    apply {
        if (!hdr.arp.isValid() || istd.parser_error != error.NoError ||
                hdr.arp.oper != ARP_REQUEST || hdr.arp.spa == hdr.arp.tpa) {
            send_to_port(HOST_VPORT);
            return;
        }
        vteps.apply();
        vnis.apply();
        arp_cache.apply();
        suppressed.write(vniSlot, suppressed.read(vniSlot) + 1);

        // The inner reply, from the owner of the address.
        hdr.arp.oper = ARP_REPLY;
        hdr.arp.tha = hdr.arp.sha;
        bit<32> asker = hdr.arp.spa;
        hdr.arp.sha = answer;
        hdr.arp.spa = hdr.arp.tpa;
        hdr.arp.tpa = asker;
        hdr.inner_ethernet.dstAddr = hdr.inner_ethernet.srcAddr;
        hdr.inner_ethernet.srcAddr = answer;

        // Back over the underlay to the VTEP that asked.
        hdr.outer_ipv4.dstAddr = hdr.outer_ipv4.srcAddr;
        hdr.outer_ipv4.srcAddr = vtepAddr;
        hdr.outer_ipv4.ttl = 64;
        hdr.outer_ipv4.identification = 0;
        bit<14> h = entropy.get_hash({ hdr.inner_ethernet.srcAddr, hdr.inner_ethernet.dstAddr,
                                       hdr.vxlan.vni });
        hdr.outer_udp.srcPort = 2w0b11 ++ h;
        hdr.outer_udp.checksum = 0;
        hdr.outer_ethernet.dstAddr = hdr.outer_ethernet.srcAddr;
        hdr.outer_ethernet.srcAddr = vtepMac;
        send_to_port(istd.input_port);
    }
}

control VtepDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({ hdr.outer_ipv4.version, hdr.outer_ipv4.ihl, hdr.outer_ipv4.tos,
                 hdr.outer_ipv4.totalLen, hdr.outer_ipv4.identification,
                 hdr.outer_ipv4.flags, hdr.outer_ipv4.fragOffset,
                 hdr.outer_ipv4.ttl, hdr.outer_ipv4.protocol,
                 hdr.outer_ipv4.srcAddr, hdr.outer_ipv4.dstAddr });
        hdr.outer_ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.outer_ethernet);
        pkt.emit(hdr.outer_ipv4);
        pkt.emit(hdr.outer_udp);
        pkt.emit(hdr.vxlan);
        pkt.emit(hdr.inner_ethernet);
        pkt.emit(hdr.arp);
    }
}

PNA_NIC(VtepParser(), VtepControl(), VtepDeparser()) main;
