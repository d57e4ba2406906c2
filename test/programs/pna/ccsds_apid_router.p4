// Ground-station front end for CCSDS space packets carried over UDP. The
// parser reads the six-byte primary header and, when the packet says it has
// one, the CUC time code of the secondary header; a packet whose version is
// not 0 is marked with an error of its own. A table keyed on the APID sends
// each application's telemetry to its processing port, with constant
// entries for the idle APID (discarded into the sink port) and for the two
// housekeeping APIDs every mission uses. A register remembers the last
// sequence count of each APID so that a gap (a lost packet) is counted in
// a per-APID counter and flagged in the IPv4 DSCP of the forwarded packet;
// the IPv4 checksum is then recomputed in the deparser.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> CCSDS_UDP_PORT = 5000;
const bit<11> APID_IDLE = 0x7ff;
const bit<6>  DSCP_GAP = 10;
const PortId_t SINK_PORT = (PortId_t) 32w15;

error { BadCcsdsVersion }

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

header ccsds_primary_t {
    bit<3>  version;
    bit<1>  pktType;      // 0 telemetry, 1 telecommand
    bit<1>  secHdr;
    bit<11> apid;
    bit<2>  seqFlags;
    bit<14> seqCount;
    bit<16> dataLen;      // octets of the data field minus one
}

header ccsds_cuc_t {
    bit<32> coarse;
    bit<16> fine;
}

struct headers_t {
    ethernet_t      ethernet;
    ipv4_t          ipv4;
    udp_t           udp;
    ccsds_primary_t ccsds;
    ccsds_cuc_t     cuc;
}

struct metadata_t {
    bit<14> expected;
    bool    gap;
}

parser CcsdsParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.udp.dstPort) {
            CCSDS_UDP_PORT: parse_ccsds;
            default: accept;
        }
    }
    state parse_ccsds {
        pkt.extract(hdr.ccsds);
        verify(hdr.ccsds.version == 0, error.BadCcsdsVersion);
        transition select(hdr.ccsds.secHdr) {
            1: parse_cuc;
            default: accept;
        }
    }
    state parse_cuc {
        pkt.extract(hdr.cuc);
        transition accept;
    }
}

control SequenceWatch(in ccsds_primary_t ccsds, inout metadata_t meta) {
    Register<bit<14>, bit<11>>(2048) lastSeq;
    Register<bit<32>, bit<11>>(2048) gaps;

    apply {
        bit<14> last = lastSeq.read(ccsds.apid);
        meta.expected = last + 1;
        // Continuation segments carry the count of their own packet too.
        meta.gap = ccsds.seqCount != meta.expected && last != 0;
        if (meta.gap) {
            gaps.write(ccsds.apid, gaps.read(ccsds.apid) + 1);
        }
        lastSeq.write(ccsds.apid, ccsds.seqCount);
    }
}

control CcsdsControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    SequenceWatch() watch;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) apidHits;

    action to_processor(PortId_t port) {
        send_to_port(port);
    }
    action to_housekeeping(PortId_t port, bit<6> dscp) {
        send_to_port(port);
        hdr.ipv4.dscp = dscp;
    }
    action discard() {
        send_to_port(SINK_PORT);
    }
    table apid_route {
        key = {
            hdr.ccsds.apid    : exact;
            hdr.ccsds.pktType : exact;
        }
        actions = { to_processor; to_housekeeping; discard; }
        const entries = {
            (APID_IDLE, 0) : discard();
            (APID_IDLE, 1) : discard();
            (0x001, 0)     : to_housekeeping((PortId_t) 32w2, 46);
            (0x002, 0)     : to_housekeeping((PortId_t) 32w2, 34);
        }
        const default_action = discard;
        pna_direct_counter = apidHits;
        size = 1024;
    }

    action plain_forward(PortId_t port) {
        send_to_port(port);
    }
    table other_traffic {
        key = { hdr.ipv4.dstAddr : lpm; }
        actions = { plain_forward; discard; }
        default_action = discard;
        size = 256;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            send_to_port(SINK_PORT);
        } else if (hdr.ccsds.isValid()) {
            apid_route.apply();
            if (hdr.ccsds.apid != APID_IDLE) {
                watch.apply(hdr.ccsds, meta);
                if (meta.gap) {
                    hdr.ipv4.dscp = DSCP_GAP;
                }
            }
        } else if (hdr.ipv4.isValid()) {
            other_traffic.apply();
        } else {
            send_to_port(SINK_PORT);
        }
    }
}

control CcsdsDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipCsum;
    apply {
        ipCsum.clear();
        ipCsum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                     hdr.ipv4.totalLen, hdr.ipv4.identification,
                     hdr.ipv4.flags, hdr.ipv4.fragOffset,
                     hdr.ipv4.ttl, hdr.ipv4.protocol,
                     hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipCsum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.ccsds);
        pkt.emit(hdr.cuc);
    }
}

PNA_NIC(CcsdsParser(), CcsdsControl(), CcsdsDeparser()) main;
