// An IPv4 multicast scope boundary on a NIC that routes multicast between an
// external port and the tenant vports behind it. The boundary table matches
// the receive port and a range of group addresses: administratively scoped
// groups (239/8) never cross in from outside (they go to the discard vport),
// link-local groups (224.0.0/24) are for the host only, and every other group
// must keep a TTL above the port's threshold after the hop. A group the
// control plane routes is sent to its replication vport and policed by a
// direct packet meter per group; a red packet goes to the host's overflow
// vport instead. Headers with a bad checksum are refused in the parser, and
// the TTL is decremented with the checksum computed again in the deparser.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
const PortId_t OVERFLOW_VPORT = (PortId_t)32w0x101;
const PortId_t DISCARD_VPORT = (PortId_t)32w0x1ff;

error { BadIpv4Checksum }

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

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
}

struct metadata_t {
    bit<8>           min_ttl;
    bool             blocked;
    PNA_MeterColor_t color;
}

parser ScopeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                 hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                 hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                 hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        verify(ck.get() == 0, error.BadIpv4Checksum);
        transition accept;
    }
}

control ScopeControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.PACKETS) group_meter;

    action block() {
        meta.blocked = true;
        send_to_port(DISCARD_VPORT);
    }
    action host_only() {
        meta.blocked = true;
        send_to_port(HOST_VPORT);
    }
    action threshold(bit<8> min_ttl) { meta.min_ttl = min_ttl; }

    table boundary {
        key = {
            istd.input_port  : ternary @name("port");
            hdr.ipv4.dstAddr : range @name("group");
        }
        actions = { block; host_only; threshold; }
        default_action = threshold(1);
        const entries = {
            (32w0 &&& 32w0, 32w0xe0000000 .. 32w0xe00000ff) : host_only();
            (32w1 &&& 32w0xffffffff, 32w0xef000000 .. 32w0xefffffff) : block();
            (32w1 &&& 32w0xffffffff, 32w0xe0000100 .. 32w0xeeffffff) : threshold(16);
        }
        size = 64;
    }

    action replicate(PortId_t group_vport) {
        meta.color = group_meter.execute();
        send_to_port(group_vport);
    }
    action unrouted() {
        meta.blocked = true;
        send_to_port(HOST_VPORT);
    }
    table groups {
        key = {
            hdr.ipv4.dstAddr : exact @name("group");
            hdr.ipv4.srcAddr : ternary @name("source");
        }
        actions = { replicate; @defaultonly unrouted; }
        default_action = unrouted();
        pna_direct_meter = group_meter;
        size = 1024;
    }

    apply {
        meta.color = PNA_MeterColor_t.GREEN;
        if (!hdr.ipv4.isValid() || istd.parser_error != error.NoError ||
            hdr.ipv4.dstAddr[31:28] != 0xe) {
            send_to_port(HOST_VPORT);
            return;
        }
        boundary.apply();
        if (!meta.blocked && hdr.ipv4.ttl <= meta.min_ttl) {
            send_to_port(HOST_VPORT);
            meta.blocked = true;
        }
        if (meta.blocked) {
            return;
        }
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        groups.apply();
        if (meta.color == PNA_MeterColor_t.RED) {
            send_to_port(OVERFLOW_VPORT);
        }
    }
}

control ScopeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        hdr.ipv4.hdrChecksum = 0;
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                 hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                 hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                 hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(ScopeParser(), ScopeControl(), ScopeDeparser()) main;
