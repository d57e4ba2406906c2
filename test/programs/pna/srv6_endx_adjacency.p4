// An SRv6 End.X node (RFC 8986, section 4.2) on the PNA NIC of a router's
// line card. A packet whose IPv6 destination is one of our End.X SIDs (the
// local SID table, longest prefix) has its segment routing header walked by
// one segment: the hop limit and Segments Left go down by one, the new
// destination comes from the segment list, and the packet leaves on a
// member of the SID's layer-3 adjacency set, picked by an action selector
// over the flow, whatever the FIB says. With the PSP flavour the
// penultimate node pops the SRH. A plain End SID and transit traffic go
// through the FIB instead. Packets the data plane must not handle (an
// expiring hop limit, a malformed SRH, SRH TLVs, an SID with Segments Left
// at 0) go to the CPU behind a punt header that says why.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_PUNT = 0x88b5;   // local experimental
const bit<8>  PROTO_HOPOPT   = 0;
const bit<8>  PROTO_ROUTING  = 43;
const bit<8>  ROUTING_SRH    = 4;
const PortId_t CPU_PORT      = (PortId_t) 32w0xfffffffd;

#define MAX_SEGMENTS 6

error { SrhNotSegmentRouting, SrhTooManySegments }

// Why a packet was punted, carried in the punt header.
enum bit<8> PuntReason_t {
    HOP_LIMIT     = 1,
    PARAM_PROBLEM = 2,
    SRH_TLVS      = 3,
    SL_ZERO       = 4,
    HOP_BY_HOP    = 5,
    NO_ROUTE      = 6,
    PARSE_ERROR   = 7,
    NOT_IPV6      = 8
}

// What the local SID table made of the destination.
enum bit<8> Behavior_t {
    TRANSIT   = 0,
    END       = 1,
    END_X     = 5,
    END_X_PSP = 0x45
}

header punt_t {
    bit<16> etherType;     // the original ethertype
    bit<8>  reason;
    bit<8>  segmentsLeft;
    bit<32> ingressPort;
}

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> src;
    bit<128> dst;
}

header srh_t {
    bit<8>  nextHdr;
    bit<8>  hdrExtLen;
    bit<8>  routingType;
    bit<8>  segmentsLeft;
    bit<8>  lastEntry;
    bit<8>  flags;
    bit<16> tag;
}

header segment_t { bit<128> sid; }

struct headers_t {
    punt_t                  punt;
    ethernet_t              ethernet;
    ipv6_t                  ipv6;
    srh_t                   srh;
    segment_t[MAX_SEGMENTS] segments;
}

struct metadata_t {
    bit<8>       toParse;      // segments the parser has still to extract
    bool         srhTlvs;      // the SRH carries TLVs after the segment list
    bit<16>      adjSet;       // layer-3 adjacency set the packet leaves on
    Behavior_t   behavior;
}

parser EndxParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.srhTlvs = false;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.version, hdr.ipv6.nextHdr) {
            (6, PROTO_ROUTING): check_routing;
            default: accept;
        }
    }
    // Only type 4 routing headers are ours; peek before extracting.
    state check_routing {
        transition select(pkt.lookahead<bit<24>>()[7:0]) {
            ROUTING_SRH: parse_srh;
            default: accept;
        }
    }
    state parse_srh {
        pkt.extract(hdr.srh);
        verify(hdr.srh.routingType == ROUTING_SRH, error.SrhNotSegmentRouting);
        verify(hdr.srh.lastEntry < MAX_SEGMENTS, error.SrhTooManySegments);
        meta.toParse = hdr.srh.lastEntry + 1;
        // Hdr Ext Len counts 8-octet units: two per segment, the rest TLVs.
        meta.srhTlvs = hdr.srh.hdrExtLen != (meta.toParse << 1);
        transition parse_segment;
    }
    state parse_segment {
        pkt.extract(hdr.segments.next);
        meta.toParse = meta.toParse - 1;
        transition select(meta.toParse) {
            0: accept;
            default: parse_segment;
        }
    }
}

control EndxControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) sid_hits;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) adj_hits;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 1024, 10) adj_members;

    action punt(PuntReason_t why) {
        hdr.punt.setValid();
        hdr.punt.etherType = hdr.ethernet.etherType;
        hdr.punt.reason = (bit<8>) why;
        hdr.punt.segmentsLeft = hdr.srh.isValid() ? hdr.srh.segmentsLeft : 8w0;
        hdr.punt.ingressPort = (bit<32>) istd.input_port;
        hdr.ethernet.etherType = ETHERTYPE_PUNT;
        send_to_port(CPU_PORT);
    }

    // --- Local SID table ---------------------------------------------
    action end() {
        meta.behavior = Behavior_t.END;
    }
    action end_x(bit<16> adj_set) {
        meta.behavior = Behavior_t.END_X;
        meta.adjSet = adj_set;
    }
    action end_x_psp(bit<16> adj_set) {
        meta.behavior = Behavior_t.END_X_PSP;
        meta.adjSet = adj_set;
    }
    table local_sids {
        key = { hdr.ipv6.dst: lpm @name("sid"); }
        actions = { end; end_x; end_x_psp; @defaultonly NoAction; }
        const default_action = NoAction();
        pna_direct_counter = sid_hits;
        size = 256;
    }

    // --- FIB, for End and transit traffic ------------------------------
    action route(bit<16> adj_set) { meta.adjSet = adj_set; }
    action no_route() { punt(PuntReason_t.NO_ROUTE); }
    table fib6 {
        key = { hdr.ipv6.dst: lpm @name("dst"); }
        actions = { route; no_route; }
        const default_action = no_route();
        size = 8192;
    }

    // --- Adjacency sets: one member per parallel link ------------------
    action to_neighbour(PortId_t port, bit<48> smac, bit<48> dmac) {
        hdr.ethernet.src = smac;
        hdr.ethernet.dst = dmac;
        send_to_port(port);
    }
    action adj_down() { punt(PuntReason_t.NO_ROUTE); }
    table adjacencies {
        key = {
            meta.adjSet:        exact @name("adj_set");
            hdr.ipv6.src:       selector;
            hdr.ipv6.dst:       selector;
            hdr.ipv6.flowLabel: selector;
        }
        // No default action: the NIC cannot give one to a table behind an
        // action selector, so a miss is handled in the apply block.
        actions = { to_neighbour; adj_down; }
        pna_implementation = adj_members;
        pna_direct_counter = adj_hits;
        size = 1024;
    }

    // S04-S05 in part: a Hdr Ext Len of 0 or an odd one cannot hold a
    // segment list; neither can a Last Entry past what we parse.
    table srh_sanity {
        key = {
            hdr.srh.hdrExtLen: ternary @name("hdr_ext_len");
            hdr.srh.lastEntry: range @name("last_entry");
        }
        actions = { punt; NoAction; }
        const default_action = NoAction();
        const entries = {
            (8w0x00 &&& 8w0xff, _)      : punt(PuntReason_t.PARAM_PROBLEM);
            (8w0x01 &&& 8w0x01, _)      : punt(PuntReason_t.PARAM_PROBLEM);
            (_, MAX_SEGMENTS .. 8w0xff) : punt(PuntReason_t.PARAM_PROBLEM);
        }
    }

    // Removes the SRH and the segment list (PSP), and gives the IPv6
    // header the SRH's next header and payload length.
    action pop_srh() {
        hdr.ipv6.nextHdr = hdr.srh.nextHdr;
        hdr.ipv6.payloadLen = hdr.ipv6.payloadLen - 8 - ((bit<16>) hdr.srh.hdrExtLen << 3);
        hdr.srh.setInvalid();
        hdr.segments.pop_front(MAX_SEGMENTS);
    }

    apply {
        meta.adjSet = 0;
        meta.behavior = Behavior_t.TRANSIT;
        if (istd.parser_error != error.NoError) {
            punt(PuntReason_t.PARSE_ERROR);
            exit;
        }
        if (!hdr.ipv6.isValid()) {
            punt(PuntReason_t.NOT_IPV6);
            exit;
        }
        if (hdr.ipv6.nextHdr == PROTO_HOPOPT) {
            punt(PuntReason_t.HOP_BY_HOP);
            exit;
        }
        local_sids.apply();
        if (meta.behavior != Behavior_t.TRANSIT) {
            // One of our SIDs. With no segment left, the payload is for
            // the upper layers: the host handles it.
            if (!hdr.srh.isValid() || hdr.srh.segmentsLeft == 0) {
                punt(PuntReason_t.SL_ZERO);
                exit;
            }
            srh_sanity.apply();
            if (hdr.punt.isValid()) {
                exit;
            }
            if (hdr.srh.lastEntry > (hdr.srh.hdrExtLen >> 1) - 1 ||
                hdr.srh.segmentsLeft > hdr.srh.lastEntry + 1) {
                punt(PuntReason_t.PARAM_PROBLEM);
                exit;
            }
            if (meta.srhTlvs) {
                punt(PuntReason_t.SRH_TLVS);
                exit;
            }
        }
        if (hdr.ipv6.hopLimit <= 1) {
            punt(PuntReason_t.HOP_LIMIT);
            exit;
        }
        hdr.ipv6.hopLimit = hdr.ipv6.hopLimit - 1;
        if (meta.behavior != Behavior_t.TRANSIT) {
            // S09-S10: the next segment becomes the destination.
            hdr.srh.segmentsLeft = hdr.srh.segmentsLeft - 1;
            hdr.ipv6.dst = hdr.segments[hdr.srh.segmentsLeft].sid;
            if (meta.behavior == Behavior_t.END_X_PSP && hdr.srh.segmentsLeft == 0) {
                pop_srh();
            }
        }
        if (meta.behavior == Behavior_t.END || meta.behavior == Behavior_t.TRANSIT) {
            fib6.apply();
            if (hdr.punt.isValid()) {
                exit;
            }
        }
        if (!adjacencies.apply().hit) {
            punt(PuntReason_t.NO_ROUTE);
        }
    }
}

control EndxDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.punt);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.srh);
        pkt.emit(hdr.segments);
    }
}

PNA_NIC(EndxParser(), EndxControl(), EndxDeparser()) main;
