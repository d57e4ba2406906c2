// A guard against UDP reflection and amplification floods towards the
// hosts behind this NIC. Responses from the usual reflector services (NTP,
// DNS, SSDP, CLDAP, SNMP, chargen, memcached, and the ports the controller
// adds to a value set) are recognised by their source port. Some never
// belong here: NTP private-mode replies (the monitor list) and memcached
// over UDP are dropped outright. The others are coloured by their size,
// the bigger the redder, and metered per destination host (a hashed cell
// of an indirect meter); each protected prefix also has its own direct
// meter across all its hosts. A red
// verdict from either drops the packet, a yellow one demotes it to the
// lower-effort class, and every verdict is counted per service. The
// meters are colour-blind; the size's colour joins theirs, the worst one
// winning.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;

const bit<6> DSCP_LOWER_EFFORT = 1;

typedef bit<12> HostCell_t;
#define HOST_CELLS 4096

enum bit<8> Service_t {
    NONE      = 0,
    CHARGEN   = 1,
    DNS       = 2,
    NTP       = 3,
    SNMP      = 4,
    CLDAP     = 5,
    SSDP      = 6,
    MEMCACHED = 7,
    LISTED    = 8
}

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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header ntp_first_t {
    bit<2> leap;
    bit<3> version;
    bit<3> mode;
}

struct headers_t {
    ethernet_t  ethernet;
    ipv4_t      ipv4;
    udp_t       udp;
    ntp_first_t ntp;
}

// How big a response is for its service.
enum bit<2> Size_t {
    USUAL = 0,
    LARGE = 1,
    HUGE  = 2
}

struct metadata_t {
    Service_t        service;
    Size_t           size;
    PNA_MeterColor_t sizeColor;
    PNA_MeterColor_t hostColor;
    PNA_MeterColor_t prefixColor;
    bool             fragment;
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(8) listed_ports;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        // Later fragments of a flood carry no UDP header; the first one
        // tells the size.
        meta.fragment = hdr.ipv4.fragOffset != 0;
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.srcPort) {
            19: chargen;
            53: dns;
            123: ntp;
            161: snmp;
            389: cldap;
            1900: ssdp;
            11211: memcached;
            listed_ports: listed;
            default: accept;
        }
    }
    state chargen   { meta.service = Service_t.CHARGEN;   transition accept; }
    state dns       { meta.service = Service_t.DNS;       transition accept; }
    state snmp      { meta.service = Service_t.SNMP;      transition accept; }
    state cldap     { meta.service = Service_t.CLDAP;     transition accept; }
    state ssdp      { meta.service = Service_t.SSDP;      transition accept; }
    state memcached { meta.service = Service_t.MEMCACHED; transition accept; }
    state listed    { meta.service = Service_t.LISTED;    transition accept; }
    state ntp {
        meta.service = Service_t.NTP;
        pkt.extract(hdr.ntp);
        transition accept;
    }
}

// The header checksum after one 16-bit word of the header changed from
// old to new: the one's-complement sum loses the old word and gains the
// new one, its carries folded back in.
bit<16> mend_sum(in bit<16> sum, in bit<16> old, in bit<16> new) {
    bit<32> s = (bit<32>)(~sum) + (bit<32>)(~old) + (bit<32>)new;
    s = (s & 0xffff) + (s >> 16);
    s = (s & 0xffff) + (s >> 16);
    return ~s[15:0];
}

// The worse of two colours.
PNA_MeterColor_t worse(in PNA_MeterColor_t a, in PNA_MeterColor_t b) {
    if (a == PNA_MeterColor_t.RED || b == PNA_MeterColor_t.RED) {
        return PNA_MeterColor_t.RED;
    }
    if (a == PNA_MeterColor_t.YELLOW || b == PNA_MeterColor_t.YELLOW) {
        return PNA_MeterColor_t.YELLOW;
    }
    return PNA_MeterColor_t.GREEN;
}

control GuardControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) host_hash;
    Meter<HostCell_t>(HOST_CELLS, PNA_MeterType_t.BYTES) host_rate;
    DirectMeter(PNA_MeterType_t.BYTES) prefix_rate;
    Counter<bit<64>, bit<10>>(1024, PNA_CounterType_t.PACKETS_AND_BYTES) verdicts;

    action block() {
        drop_packet();
    }
    table never_here {
        key = {
            meta.service  : exact @name("service");
            hdr.ntp.mode  : ternary @name("ntp_mode");
        }
        actions = { block; NoAction; }
        const default_action = NoAction();
        const entries = {
            (Service_t.NTP, 7)       : block();
            (Service_t.MEMCACHED, _) : block();
        }
        size = 4;
    }

    action size_class(Size_t c) {
        meta.size = c;
    }
    table by_size {
        key = {
            meta.service    : exact @name("service");
            hdr.udp.length  : range @name("length");
        }
        actions = { size_class; }
        const default_action = size_class(Size_t.USUAL);
        // A DNS answer may be large (EDNS), an SSDP one should not be.
        const entries = {
            (Service_t.DNS, 0 .. 1232)      : size_class(Size_t.USUAL);
            (Service_t.DNS, 1233 .. 4096)   : size_class(Size_t.LARGE);
            (Service_t.DNS, 4097 .. 65535)  : size_class(Size_t.HUGE);
            (Service_t.NTP, 0 .. 90)        : size_class(Size_t.USUAL);
            (Service_t.NTP, 91 .. 65535)    : size_class(Size_t.LARGE);
            (Service_t.SSDP, 0 .. 400)      : size_class(Size_t.LARGE);
            (Service_t.SSDP, 401 .. 65535)  : size_class(Size_t.HUGE);
            (Service_t.CHARGEN, 0 .. 65535) : size_class(Size_t.HUGE);
            (Service_t.CLDAP, 0 .. 512)     : size_class(Size_t.LARGE);
            (Service_t.CLDAP, 513 .. 65535) : size_class(Size_t.HUGE);
        }
        size = 32;
    }

    action protected_prefix() {
        meta.prefixColor = prefix_rate.execute();
    }
    action unprotected() {
        meta.prefixColor = PNA_MeterColor_t.GREEN;
    }
    table prefixes {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { protected_prefix; unprotected; }
        const default_action = unprotected();
        pna_direct_meter = prefix_rate;
        size = 1024;
    }

    action forward(PortId_t port) {
        send_to_port(port);
    }
    table hosts {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { forward; block; }
        const default_action = block();
        size = 1024;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            return;
        }
        hosts.apply();
        if (meta.service == Service_t.NONE) {
            return;
        }
        if (never_here.apply().hit) {
            verdicts.count((bit<8>)meta.service ++ 2w3);
            return;
        }
        by_size.apply();
        meta.sizeColor = meta.size == Size_t.HUGE ? PNA_MeterColor_t.RED :
                         (meta.size == Size_t.LARGE ? PNA_MeterColor_t.YELLOW
                                                    : PNA_MeterColor_t.GREEN);
        HostCell_t cell = host_hash.get_hash(hdr.ipv4.dstAddr)[11:0];
        // The meters here are colour-blind: the size's colour is combined
        // with theirs, the worst one winning.
        meta.hostColor = host_rate.execute(cell);
        prefixes.apply();
        PNA_MeterColor_t verdict = worse(meta.sizeColor,
                                         worse(meta.hostColor, meta.prefixColor));
        if (verdict == PNA_MeterColor_t.RED) {
            verdicts.count((bit<8>)meta.service ++ 2w2);
            drop_packet();
        } else if (verdict == PNA_MeterColor_t.YELLOW) {
            verdicts.count((bit<8>)meta.service ++ 2w1);
            bit<16> old = hdr.ipv4.version ++ hdr.ipv4.ihl ++ hdr.ipv4.dscp
                          ++ hdr.ipv4.ecn;
            hdr.ipv4.dscp = DSCP_LOWER_EFFORT;
            hdr.ipv4.hdrChecksum = mend_sum(hdr.ipv4.hdrChecksum, old,
                                            old[15:8] ++ DSCP_LOWER_EFFORT ++ old[1:0]);
        } else {
            verdicts.count((bit<8>)meta.service ++ 2w0);
        }
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.ntp);
    }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
