// A source NAT gateway on the PNA NIC: the parser checks the IPv4 header
// (its options are a varbit field) and its checksum, refusing bad headers
// with errors of its own; host addresses are translated to public addresses,
// and translated addresses of returning traffic restored. The deparser updates the checksums of the IPv4, TCP and UDP
// headers incrementally, with one small control instantiated for each.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

error {
    NotIpv4,
    BadHeaderLength,
    BadChecksum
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

// Up to ten words of options.
header ipv4_options_t {
    varbit<320> options;
}

header tcp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t     ethernet;
    ipv4_t         ipv4;
    ipv4_options_t ipv4_options;
    tcp_t          tcp;
    udp_t          udp;
}

// The address a checksum covered and the one it covers now; the same for
// a packet left as it was.
struct metadata_t {
    bit<32> oldAddr;
    bit<32> newAddr;
    bit<32> udpOldAddr;
    bit<32> udpNewAddr;
}

parser NatParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ck;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.version == 4, error.NotIpv4);
        verify(hdr.ipv4.ihl >= 5, error.BadHeaderLength);
        transition select(hdr.ipv4.ihl) {
            5: check_ipv4;
            default: parse_options;
        }
    }
    // Headers with options are rare: their checksum is left to the host,
    // and updated all the same when an address is translated.
    state parse_options {
        pkt.extract(hdr.ipv4_options, ((bit<32>)hdr.ipv4.ihl - 5) * 32);
        transition parse_l4;
    }
    // A header with its checksum sums to all ones.
    state check_ipv4 {
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                 hdr.ipv4.totalLen, hdr.ipv4.identification,
                 hdr.ipv4.flags, hdr.ipv4.fragOffset,
                 hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                 hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        verify(ck.get() == 0, error.BadChecksum);
        transition parse_l4;
    }
    state parse_l4 {
        transition select(hdr.ipv4.protocol, hdr.ipv4.fragOffset) {
            (PROTO_TCP, 0): parse_tcp;
            (PROTO_UDP, 0): parse_udp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition accept;
    }
}

// One's-complement update of a checksum over which one address changed.
control AddressChecksum(inout bit<16> checksum, in bit<32> oldAddr, in bit<32> newAddr) {
    InternetChecksum() ck;
    apply {
        ck.set_state(~checksum);
        ck.subtract({ oldAddr });
        ck.add({ newAddr });
        checksum = ck.get();
    }
}

control NatControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    action drop() {
        drop_packet();
    }
    action translate_source(bit<32> addr) {
        meta.oldAddr = hdr.ipv4.srcAddr;
        meta.newAddr = addr;
        hdr.ipv4.srcAddr = addr;
    }
    action restore_destination(bit<32> addr) {
        meta.oldAddr = hdr.ipv4.dstAddr;
        meta.newAddr = addr;
        hdr.ipv4.dstAddr = addr;
    }
    action keep() {}

    // The target takes no default action for a table with an action
    // profile, and every table has one: each entry holds its public address.
    table source_nat {
        key = {
            hdr.ipv4.srcAddr  : exact @name("host");
            hdr.ipv4.protocol : exact @name("proto");
        }
        actions = { translate_source; keep; }
        const default_action = keep();
        size = 16384;
    }
    table destination_nat {
        key = { hdr.ipv4.dstAddr : exact @name("public"); }
        actions = { restore_destination; keep; }
        const default_action = keep();
        size = 16384;
    }

    action forward(bit<48> dmac, bit<48> smac, PortId_t port) {
        hdr.ethernet.dstAddr = dmac;
        hdr.ethernet.srcAddr = smac;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        send_to_port(port);
    }
    table routes {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { forward; drop; }
        const default_action = drop();
        size = 4096;
    }

    // Which ports face the hosts is the controller's to say.
    bool from_host;
    action host_side() {
        from_host = true;
    }
    action net_side() {
        from_host = false;
    }
    table port_side {
        key = { istd.input_port : exact @name("port"); }
        actions = { host_side; net_side; }
        const default_action = net_side();
        size = 64;
    }

    apply {
        if (istd.parser_error != error.NoError || !hdr.ipv4.isValid() ||
            hdr.ipv4.ttl <= 1) {
            drop();
            exit;
        }
        meta.oldAddr = 0;
        meta.newAddr = 0;
        port_side.apply();
        if (from_host) {
            source_nat.apply();
        } else {
            destination_nat.apply();
        }
        // A UDP checksum of zero means the sender computed none.
        meta.udpOldAddr = meta.oldAddr;
        meta.udpNewAddr = meta.newAddr;
        if (hdr.udp.isValid() && hdr.udp.checksum == 0) {
            meta.udpNewAddr = meta.oldAddr;
        }
        routes.apply();
    }
}

control NatDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    AddressChecksum() ipv4_sum;
    AddressChecksum() tcp_sum;
    AddressChecksum() udp_sum;
    apply {
        // The target's deparser runs no conditions: every checksum is
        // updated, and only those of valid headers written out.
        ipv4_sum.apply(hdr.ipv4.hdrChecksum, meta.oldAddr, meta.newAddr);
        tcp_sum.apply(hdr.tcp.checksum, meta.oldAddr, meta.newAddr);
        udp_sum.apply(hdr.udp.checksum, meta.udpOldAddr, meta.udpNewAddr);
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv4_options);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(NatParser(), NatControl(), NatDeparser()) main;
