// The IPv6 first-hop router of a NIC's virtual machines answers their
// Router Solicitations itself. Each VM's vport has a link configuration
// from the controller: the router's MAC and link-local address, the
// on-link prefix the VM forms its addresses from (with its lifetimes) and
// the link MTU. A valid solicitation (hop limit 255, code 0, to the
// all-routers group, with at most the source link-layer address option,
// and none when it comes from the unspecified address) is turned into a
// Router Advertisement in place: the solicitation's option is removed,
// and the advertisement carries the router's link-layer address, the MTU
// and the prefix. It goes back to the soliciting address, or to all nodes
// when the VM has no address yet. Solicitations are metered per VM, and
// invalid ones dropped; everything else goes to the virtual switch.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_ICMPV6 = 58;
const bit<128> ALL_ROUTERS = 0xff020000000000000000000000000002;
const bit<128> ALL_NODES = 0xff020000000000000000000000000001;
const bit<48>  ALL_NODES_MAC = 0x333300000001;
const PortId_t VSWITCH_VPORT = (PortId_t)32w0x100;
const bit<16> RA_PAYLOAD_BYTES = 64;
const bit<16> ROUTER_LIFETIME = 1800;

typedef bit<8> LinkIdx_t;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header router_solicit_t {
    bit<8>  icmpType;
    bit<8>  code;
    bit<16> checksum;
    bit<32> reserved;
}

header lla_option_t {
    bit<8>  optType;
    bit<8>  optLen;
    bit<48> addr;
}

header router_advert_t {
    bit<8>  icmpType;
    bit<8>  code;
    bit<16> checksum;
    bit<8>  curHopLimit;
    bit<1>  managed;
    bit<1>  other;
    bit<6>  reserved;
    bit<16> routerLifetime;
    bit<32> reachableTime;
    bit<32> retransTimer;
}

header mtu_option_t {
    bit<8>  optType;
    bit<8>  optLen;
    bit<16> reserved;
    bit<32> mtu;
}

header prefix_option_t {
    bit<8>   optType;
    bit<8>   optLen;
    bit<8>   prefixLen;
    bit<1>   onLink;
    bit<1>   autonomous;
    bit<6>   reserved1;
    bit<32>  validLifetime;
    bit<32>  preferredLifetime;
    bit<32>  reserved2;
    bit<128> prefix;
}

struct headers_t {
    ethernet_t       ethernet;
    ipv6_t           ipv6;
    router_solicit_t rs;
    lla_option_t     rsSourceLla;
    router_advert_t  ra;
    lla_option_t     raSourceLla;
    mtu_option_t     raMtu;
    prefix_option_t  raPrefix;
}

struct metadata_t {
    bit<8>    zero;     // the pseudo header's padding before the next header
    LinkIdx_t link;
    bit<48>   routerMac;
    bit<128>  routerLinkLocal;
}

parser RaParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.nextHdr, pkt.lookahead<bit<8>>()) {
            (PROTO_ICMPV6, 133): parse_rs;
            default: accept;
        }
    }
    state parse_rs {
        pkt.extract(hdr.rs);
        transition select(hdr.ipv6.payloadLen) {
            16: parse_rs_option;
            default: accept;
        }
    }
    state parse_rs_option {
        pkt.extract(hdr.rsSourceLla);
        transition accept;
    }
}

control RaControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Meter<LinkIdx_t>(256, PNA_MeterType_t.PACKETS) solicitRate;
    Counter<bit<32>, LinkIdx_t>(256, PNA_CounterType_t.PACKETS) invalidSolicits;

    action advertise(LinkIdx_t link, bit<48> router_mac, bit<128> router_ll,
                     bit<128> prefix, bit<8> prefix_len, bit<32> mtu) {
        meta.link = link;
        meta.routerMac = router_mac;
        meta.routerLinkLocal = router_ll;
        hdr.raSourceLla.setValid();
        hdr.raSourceLla.optType = 1;
        hdr.raSourceLla.optLen = 1;
        hdr.raSourceLla.addr = router_mac;
        hdr.raMtu.setValid();
        hdr.raMtu.optType = 5;
        hdr.raMtu.optLen = 1;
        hdr.raMtu.reserved = 0;
        hdr.raMtu.mtu = mtu;
        hdr.raPrefix.setValid();
        hdr.raPrefix.optType = 3;
        hdr.raPrefix.optLen = 4;
        hdr.raPrefix.prefixLen = prefix_len;
        hdr.raPrefix.onLink = 1;
        hdr.raPrefix.autonomous = 1;
        hdr.raPrefix.reserved1 = 0;
        hdr.raPrefix.validLifetime = 86400;
        hdr.raPrefix.preferredLifetime = 14400;
        hdr.raPrefix.reserved2 = 0;
        hdr.raPrefix.prefix = prefix;
    }
    @name("vm_links") table vmLinks {
        key = { istd.input_port : exact @name("vport"); }
        actions = { advertise; NoAction; }
        default_action = NoAction;
        size = 256;
    }

    apply {
        send_to_port(VSWITCH_VPORT);
        if (!hdr.rs.isValid()) {
            exit;
        }
        if (!vmLinks.apply().hit) {
            exit;
        }
        bool unspecified = hdr.ipv6.srcAddr == 0;
        if (hdr.ipv6.hopLimit != 255 || hdr.rs.code != 0 || hdr.ipv6.dstAddr != ALL_ROUTERS ||
            (hdr.ipv6.payloadLen != 8 && !hdr.rsSourceLla.isValid()) ||
            (hdr.rsSourceLla.isValid() && (hdr.rsSourceLla.optType != 1 || unspecified))) {
            invalidSolicits.count(meta.link);
            drop_packet();
            exit;
        }
        if (solicitRate.execute(meta.link) == PNA_MeterColor_t.RED) {
            drop_packet();
            exit;
        }
        if (unspecified) {
            hdr.ipv6.dstAddr = ALL_NODES;
            hdr.ethernet.dstAddr = ALL_NODES_MAC;
        } else {
            hdr.ipv6.dstAddr = hdr.ipv6.srcAddr;
            hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
        }
        hdr.ethernet.srcAddr = meta.routerMac;
        hdr.ipv6.srcAddr = meta.routerLinkLocal;
        hdr.ipv6.payloadLen = RA_PAYLOAD_BYTES;
        hdr.ipv6.hopLimit = 255;
        hdr.rs.setInvalid();
        hdr.rsSourceLla.setInvalid();
        hdr.ra.setValid();
        hdr.ra.icmpType = 134;
        hdr.ra.code = 0;
        hdr.ra.checksum = 0;
        hdr.ra.curHopLimit = 64;
        hdr.ra.managed = 0;
        hdr.ra.other = 0;
        hdr.ra.reserved = 0;
        hdr.ra.routerLifetime = ROUTER_LIFETIME;
        hdr.ra.reachableTime = 0;
        hdr.ra.retransTimer = 0;
        send_to_port(istd.input_port);
    }
}

control RaDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({ hdr.ipv6.srcAddr, hdr.ipv6.dstAddr, hdr.ipv6.payloadLen,
                 meta.zero, hdr.ipv6.nextHdr,
                 hdr.ra.icmpType, hdr.ra.code, hdr.ra.curHopLimit, hdr.ra.managed,
                 hdr.ra.other, hdr.ra.reserved, hdr.ra.routerLifetime,
                 hdr.ra.reachableTime, hdr.ra.retransTimer,
                 hdr.raSourceLla.optType, hdr.raSourceLla.optLen, hdr.raSourceLla.addr,
                 hdr.raMtu.optType, hdr.raMtu.optLen, hdr.raMtu.reserved, hdr.raMtu.mtu,
                 hdr.raPrefix.optType, hdr.raPrefix.optLen, hdr.raPrefix.prefixLen,
                 hdr.raPrefix.onLink, hdr.raPrefix.autonomous, hdr.raPrefix.reserved1,
                 hdr.raPrefix.validLifetime, hdr.raPrefix.preferredLifetime,
                 hdr.raPrefix.reserved2, hdr.raPrefix.prefix });
        hdr.ra.checksum = ck.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(RaParser(), RaControl(), RaDeparser()) main;
