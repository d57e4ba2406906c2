// The NIC answers PROBE (ICMP Extended Echo) requests about this host's own
// interfaces, so that monitoring keeps working while the host's stack is
// busy. A request with the L bit set asks about an interface of the node it
// is sent to, named by its ifIndex or by one of its IPv4 or IPv6 addresses;
// the control plane keeps two tables of the interfaces' states (active,
// IPv4 running, IPv6 running). The NIC answers with an Extended Echo Reply
// carrying that state, or code "No Such Interface" when neither table
// knows it, or "Malformed Query" for an extension structure of another
// version. Requests by interface name, requests about a neighbour's
// interface (L clear), and objects the NIC does not read (another class,
// an address of another family) need the host and go to it. A request
// whose ICMP checksum is wrong is dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_ICMP = 1;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
const bit<8>  INTERFACE_ID_CLASS = 3;

enum bit<8> IcmpType_t {
    EXT_ECHO_REQUEST = 42,
    EXT_ECHO_REPLY   = 43
}

enum bit<8> ReplyCode_t {
    NO_ERROR         = 0,
    MALFORMED_QUERY  = 1,
    NO_SUCH_IFACE    = 2
}

enum bit<8> IdentifyBy_t {
    NAME    = 1,
    INDEX   = 2,
    ADDRESS = 3
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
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

// The request's last byte is seven reserved bits and L; the reply's is
// the interface state.
header ext_echo_t {
    IcmpType_t type;
    bit<8>     code;
    bit<16>    checksum;
    bit<16>    identifier;
    bit<8>     sequence;
    bit<3>     state;
    bit<2>     reserved;
    bit<1>     active;
    bit<1>     ipv4;
    bit<1>     ipv6OrLocal;
}

header ext_structure_t {
    bit<4>  version;
    bit<12> reserved;
    bit<16> checksum;
}

header ext_object_t {
    bit<16>      length;
    bit<8>       classNum;
    IdentifyBy_t cType;
}

header by_index_t {
    bit<32> ifIndex;
}

// A name, padded with zeros to a multiple of four bytes.
header by_name_t {
    varbit<512> name;
}

header by_address_t {
    bit<16> afi;
    bit<8>  addrLength;
    bit<8>  reserved;
}

header address4_t {
    bit<32> addr;
}

header address6_t {
    bit<128> addr;
}

header_union probed_address_t {
    address4_t v4;
    address6_t v6;
}

struct headers_t {
    ethernet_t       ethernet;
    ipv4_t           ipv4;
    ext_echo_t       probe;
    ext_structure_t  extension;
    ext_object_t     object;
    by_index_t       byIndex;
    by_name_t        byName;
    by_address_t     byAddress;
    probed_address_t address;
}

struct metadata_t {
    bool    checksumOk;
    // The whole object was read, and so summed.
    bool    complete;
    // The one's-complement sum of what follows the ICMP header.
    bit<16> restSum;
}

parser ProbeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() rest;
    InternetChecksum() whole;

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
            (5, 0, PROTO_ICMP): parse_icmp;
            default: accept;
        }
    }
    state parse_icmp {
        transition select(pkt.lookahead<IcmpType_t>()) {
            IcmpType_t.EXT_ECHO_REQUEST: parse_probe;
            default: accept;
        }
    }
    state parse_probe {
        pkt.extract(hdr.probe);
        pkt.extract(hdr.extension);
        pkt.extract(hdr.object);
        rest.clear();
        rest.add({ hdr.extension.version, hdr.extension.reserved, hdr.extension.checksum,
                   hdr.object.length, hdr.object.classNum, hdr.object.cType });
        transition select(hdr.object.classNum, hdr.object.cType) {
            (INTERFACE_ID_CLASS, IdentifyBy_t.INDEX): parse_index;
            (INTERFACE_ID_CLASS, IdentifyBy_t.ADDRESS): parse_address;
            (INTERFACE_ID_CLASS, IdentifyBy_t.NAME): parse_name;
            default: unread;
        }
    }
    state parse_index {
        pkt.extract(hdr.byIndex);
        meta.complete = true;
        rest.add({ hdr.byIndex.ifIndex });
        transition sums;
    }
    state parse_name {
        pkt.extract(hdr.byName, ((bit<32>)hdr.object.length - 4) * 8);
        meta.complete = true;
        rest.add(hdr.byName);
        transition sums;
    }
    state parse_address {
        pkt.extract(hdr.byAddress);
        rest.add({ hdr.byAddress.afi, hdr.byAddress.addrLength, hdr.byAddress.reserved });
        transition select(hdr.byAddress.afi, hdr.byAddress.addrLength) {
            (1, 4):  parse_address4;
            (2, 16): parse_address6;
            default: unread;
        }
    }
    state parse_address4 {
        pkt.extract(hdr.address.v4);
        meta.complete = true;
        rest.add({ hdr.address.v4.addr });
        transition sums;
    }
    state parse_address6 {
        pkt.extract(hdr.address.v6);
        meta.complete = true;
        rest.add({ hdr.address.v6.addr });
        transition sums;
    }
    // What is not read is not summed: the rest's sum is then taken from
    // the request's checksum, so that the deparser writes that back.
    state unread {
        rest.clear();
        rest.subtract({ hdr.probe.checksum });
        rest.subtract({ hdr.probe.type, hdr.probe.code, hdr.probe.identifier,
                        hdr.probe.sequence, hdr.probe.state, hdr.probe.reserved,
                        hdr.probe.active, hdr.probe.ipv4, hdr.probe.ipv6OrLocal });
        transition sums;
    }
    state sums {
        meta.restSum = rest.get_state();
        whole.clear();
        whole.add({ hdr.probe.type, hdr.probe.code, hdr.probe.checksum,
                    hdr.probe.identifier, hdr.probe.sequence, hdr.probe.state,
                    hdr.probe.reserved, hdr.probe.active, hdr.probe.ipv4,
                    hdr.probe.ipv6OrLocal, meta.restSum });
        meta.checksumOk = whole.get() == 0;
        transition accept;
    }
}

control ProbeControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<8>>(4, PNA_CounterType_t.PACKETS) replies;

    action iface_state(bit<1> active, bit<1> ipv4, bit<1> ipv6) {
        hdr.probe.active = active;
        hdr.probe.ipv4 = ipv4;
        hdr.probe.ipv6OrLocal = ipv6;
        hdr.probe.code = ReplyCode_t.NO_ERROR;
    }
    action no_such_iface() {
        hdr.probe.active = 0;
        hdr.probe.ipv4 = 0;
        hdr.probe.ipv6OrLocal = 0;
        hdr.probe.code = ReplyCode_t.NO_SUCH_IFACE;
    }
    table by_index {
        key = {
            hdr.byIndex.ifIndex : exact;
        }
        actions = { iface_state; no_such_iface; }
        const default_action = no_such_iface();
        size = 256;
    }
    table by_address {
        key = {
            hdr.address.v4.isValid() : exact @name("is_v4");
            hdr.address.v4.addr      : ternary @name("v4");
            hdr.address.v6.addr      : ternary @name("v6");
        }
        actions = { iface_state; no_such_iface; }
        const default_action = no_such_iface();
        size = 1024;
    }

    // The reply goes back from the address asked, with the header alone.
    action reply() {
        bit<48> mac = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = mac;
        bit<32> addr = hdr.ipv4.dstAddr;
        hdr.ipv4.dstAddr = hdr.ipv4.srcAddr;
        hdr.ipv4.srcAddr = addr;
        hdr.ipv4.ttl = 64;
        hdr.ipv4.totalLen = 20 + 8;
        hdr.probe.type = IcmpType_t.EXT_ECHO_REPLY;
        hdr.probe.state = 0;
        hdr.probe.reserved = 0;
        hdr.extension.setInvalid();
        hdr.object.setInvalid();
        hdr.byIndex.setInvalid();
        hdr.byName.setInvalid();
        hdr.byAddress.setInvalid();
        hdr.address.v4.setInvalid();
        hdr.address.v6.setInvalid();
        meta.restSum = 0;
        send_to_port(istd.input_port);
    }

    apply {
        send_to_port(HOST_VPORT);
        if (!hdr.probe.isValid()) {
            exit;
        }
        // An object of another class, or an address of another family,
        // was not read: the host checks and answers it.
        if (!meta.complete) {
            exit;
        }
        if (!meta.checksumOk) {
            drop_packet();
            exit;
        }
        if (hdr.probe.ipv6OrLocal == 0 || hdr.object.cType == IdentifyBy_t.NAME) {
            exit;
        }
        if (hdr.extension.version != 2) {
            hdr.probe.code = ReplyCode_t.MALFORMED_QUERY;
            hdr.probe.active = 0;
            hdr.probe.ipv4 = 0;
            hdr.probe.ipv6OrLocal = 0;
        } else if (hdr.byIndex.isValid()) {
            by_index.apply();
        } else {
            by_address.apply();
        }
        replies.count(hdr.probe.code);
        reply();
    }
}

control ProbeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipSum;
    InternetChecksum() icmpSum;

    apply {
        hdr.ipv4.hdrChecksum = 0;
        ipSum.clear();
        ipSum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.totalLen,
                    hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                    hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                    hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipSum.get();
        // A request passed on keeps its sum: the rest is summed as parsed.
        hdr.probe.checksum = 0;
        icmpSum.clear();
        icmpSum.add({ hdr.probe.type, hdr.probe.code, hdr.probe.checksum,
                      hdr.probe.identifier, hdr.probe.sequence, hdr.probe.state,
                      hdr.probe.reserved, hdr.probe.active, hdr.probe.ipv4,
                      hdr.probe.ipv6OrLocal, meta.restSum });
        hdr.probe.checksum = icmpSum.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(ProbeParser(), ProbeControl(), ProbeDeparser()) main;
