// An ERSPAN collector on the NIC of a traffic-analysis server. Switches
// mirror their ports to it in GRE: ERSPAN type II (protocol 0x88be) or type
// III (0x22eb, with an optional platform sub-header), the two held in a
// header union. The outer IPv4 header's checksum is verified in the parser.
// A mirrored frame of a known session is stripped of every outer header and
// steered to the analyser vport of its session, each session entry counting
// its hits; the frames of a truncating session (the T bit) go to the
// session's vport for truncated copies. Anything else sent to the
// collector's address is counted by reason and dropped; other traffic goes
// to the host.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_GRE = 47;
const bit<16> GRE_ERSPAN_II = 0x88be;
const bit<16> GRE_ERSPAN_III = 0x22eb;
const PortId_t HOST_VPORT = (PortId_t) 32w0x100;

error { BadOuterChecksum, BadErspanVersion }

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

header gre_t {
    bit<1>  c;
    bit<1>  r;
    bit<1>  k;
    bit<1>  s;
    bit<9>  reserved;
    bit<3>  version;
    bit<16> protocol;
}

header gre_seq_t {
    bit<32> seq;
}

header erspan2_t {
    bit<4>  ver;
    bit<12> vlan;
    bit<3>  cos;
    bit<2>  en;
    bit<1>  t;
    bit<10> session;
    bit<12> reserved;
    bit<20> index;
}

header erspan3_t {
    bit<4>  ver;
    bit<12> vlan;
    bit<3>  cos;
    bit<2>  bso;
    bit<1>  t;
    bit<10> session;
    bit<32> timestamp;
    bit<16> sgt;
    bit<1>  p;
    bit<5>  ft;
    bit<6>  hw_id;
    bit<1>  d;
    bit<2>  gra;
    bit<1>  o;
}

header erspan3_platform_t {
    bit<6>  platform_id;
    bit<58> info;
}

header_union erspan_t {
    erspan2_t v2;
    erspan3_t v3;
}

struct headers_t {
    ethernet_t         outer_eth;
    ipv4_t             outer_ipv4;
    gre_t              gre;
    gre_seq_t          gre_seq;
    erspan_t           erspan;
    erspan3_platform_t platform;
    ethernet_t         inner_eth;
}

struct meta_t {
    bit<10> session;
    bit<1>  truncated;
}

parser CollectorParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                       in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() outer_ck;

    state start {
        pkt.extract(hdr.outer_eth);
        transition select(hdr.outer_eth.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.outer_ipv4);
        outer_ck.clear();
        outer_ck.add({ hdr.outer_ipv4.version, hdr.outer_ipv4.ihl, hdr.outer_ipv4.tos,
                       hdr.outer_ipv4.totalLen, hdr.outer_ipv4.identification,
                       hdr.outer_ipv4.flags, hdr.outer_ipv4.fragOffset,
                       hdr.outer_ipv4.ttl, hdr.outer_ipv4.protocol,
                       hdr.outer_ipv4.hdrChecksum,
                       hdr.outer_ipv4.srcAddr, hdr.outer_ipv4.dstAddr });
        verify(outer_ck.get() == 0, error.BadOuterChecksum);
        transition select(hdr.outer_ipv4.ihl, hdr.outer_ipv4.protocol) {
            (5, PROTO_GRE): parse_gre;
            default: accept;
        }
    }
    state parse_gre {
        pkt.extract(hdr.gre);
        transition select(hdr.gre.s, hdr.gre.protocol) {
            (1, GRE_ERSPAN_II): parse_seq;
            (1, GRE_ERSPAN_III): parse_seq;
            default: accept;
        }
    }
    state parse_seq {
        pkt.extract(hdr.gre_seq);
        transition select(hdr.gre.protocol) {
            GRE_ERSPAN_II: parse_erspan2;
            default: parse_erspan3;
        }
    }
    state parse_erspan2 {
        pkt.extract(hdr.erspan.v2);
        verify(hdr.erspan.v2.ver == 1, error.BadErspanVersion);
        meta.session = hdr.erspan.v2.session;
        meta.truncated = hdr.erspan.v2.t;
        transition parse_inner;
    }
    state parse_erspan3 {
        pkt.extract(hdr.erspan.v3);
        verify(hdr.erspan.v3.ver == 2, error.BadErspanVersion);
        meta.session = hdr.erspan.v3.session;
        meta.truncated = hdr.erspan.v3.t;
        transition select(hdr.erspan.v3.o) {
            1: parse_platform;
            default: parse_inner;
        }
    }
    state parse_platform {
        pkt.extract(hdr.platform);
        transition parse_inner;
    }
    state parse_inner {
        pkt.extract(hdr.inner_eth);
        transition accept;
    }
}

control CollectorControl(inout headers_t hdr, inout meta_t meta,
                         in pna_main_input_metadata_t istd,
                         inout pna_main_output_metadata_t ostd) {
    // Why a packet to the collector was dropped: 0 malformed, 1 not
    // ERSPAN, 2 unknown session.
    Counter<bit<32>, bit<2>>(3, PNA_CounterType_t.PACKETS_AND_BYTES) rejected;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) session_hits;

    action reject(bit<2> reason) {
        rejected.count(reason);
        drop_packet();
    }

    action to_analyser(PortId_t full, PortId_t truncated) {
        session_hits.count();
        send_to_port(meta.truncated == 1 ? truncated : full);
        hdr.outer_eth.setInvalid();
        hdr.outer_ipv4.setInvalid();
        hdr.gre.setInvalid();
        hdr.gre_seq.setInvalid();
        hdr.erspan.v2.setInvalid();
        hdr.erspan.v3.setInvalid();
        hdr.platform.setInvalid();
    }

    action unknown_session() {
        session_hits.count();
        reject(2);
    }

    table sessions {
        key = {
            hdr.outer_ipv4.srcAddr : exact @name("switch");
            meta.session           : exact @name("session");
        }
        actions = { to_analyser; unknown_session; }
        const default_action = unknown_session();
        pna_direct_counter = session_hits;
        size = 4096;
    }

    table collector_address {
        key = { hdr.outer_ipv4.dstAddr : exact @name("addr"); }
        actions = { NoAction; }
        const default_action = NoAction();
        size = 8;
    }

    apply {
        if (!hdr.outer_ipv4.isValid() || !collector_address.apply().hit) {
            send_to_port(HOST_VPORT);
        } else if (istd.parser_error != error.NoError) {
            reject(0);
        } else if (!hdr.inner_eth.isValid()) {
            reject(1);
        } else {
            sessions.apply();
        }
    }
}

control CollectorDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                          in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.outer_eth);
        pkt.emit(hdr.outer_ipv4);
        pkt.emit(hdr.gre);
        pkt.emit(hdr.gre_seq);
        pkt.emit(hdr.erspan);
        pkt.emit(hdr.platform);
        pkt.emit(hdr.inner_eth);
    }
}

PNA_NIC(CollectorParser(), CollectorControl(), CollectorDeparser()) main;
