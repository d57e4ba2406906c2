// SRv6 End behaviour for this host's SIDs, offloaded to its NIC, with the
// HMAC rule at the edge of the SR domain: a packet that arrives from
// outside the domain (its source not among the domain's prefixes) must
// carry an HMAC TLV in its segment routing header, with a key id the
// control plane lists for that source. The NIC cannot compute the HMAC
// itself: a packet with a known key id goes to the host's verifier queue,
// which checks it and sends it back on; a packet without the TLV, or with
// an unknown key id, is dropped and counted, and one whose segment list
// or TLVs the NIC does not read in full goes to the verifier too. A packet
// from inside the domain gets the End behaviour on the NIC: the next
// segment becomes the destination and the packet goes back out the uplink.
// With no segment left, or a segment list longer than the NIC reads, it
// goes to the host.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_ROUTING = 43;
const bit<8>  ROUTING_SRH = 4;
const PortId_t UPLINK_PORT    = (PortId_t)32w0;
const PortId_t HOST_VPORT     = (PortId_t)32w0x100;
const PortId_t VERIFIER_VPORT = (PortId_t)32w0x700;

enum bit<8> SrhTlv_t {
    PAD1 = 0,
    PADN = 4,
    HMAC = 5
}

enum bit<1> Refusal_t {
    NO_HMAC     = 0,
    UNKNOWN_KEY = 1
}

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

header srh_t {
    bit<8>  nextHdr;
    bit<8>  hdrExtLen;
    bit<8>  routingType;
    bit<8>  segmentsLeft;
    bit<8>  lastEntry;
    bit<8>  flags;
    bit<16> tag;
}

header segment_t {
    bit<128> sid;
}

// Every TLV but Pad1 has a type and a length; the NIC keeps them as they
// came, in order, and reads the HMAC TLV's key id on the way.
header srh_tlv_t {
    SrhTlv_t     type;
    bit<8>       length;
    varbit<2040> value;
}

header tlv_hmac_start_t {
    SrhTlv_t type;
    bit<8>   length;
    bit<1>   destinationOnly;
    bit<15>  reserved;
    bit<32>  keyId;
}

// What the TLVs say.
struct tlv_summary_t {
    bool    complete;
    bool    hmac;
    bit<32> keyId;
}

struct headers_t {
    ethernet_t   ethernet;
    ipv6_t       ipv6;
    srh_t        srh;
    segment_t[8] segments;
    srh_tlv_t[4] tlvs;
}

struct metadata_t {
    bit<8>  segmentsToRead;
    bit<16> tlvBytes;
    tlv_summary_t tlvs;
}

// The TLVs after the segment list. A Pad1 (a TLV of one byte) ends the
// reading: the TLVs are then not all read.
parser SrhTlvs(packet_in pkt, out srh_tlv_t[4] tlvs, inout bit<16> bytes, out tlv_summary_t seen)
              (SrhTlv_t hmacType) {
    tlv_hmac_start_t hmac;

    state start {
        seen.complete = false;
        seen.hmac = false;
        seen.keyId = 0;
        transition next_tlv;
    }
    state next_tlv {
        transition select(bytes) {
            0: done;
            1: accept;
            default: tlv_type;
        }
    }
    state tlv_type {
        transition select(pkt.lookahead<SrhTlv_t>()) {
            SrhTlv_t.PAD1: accept;
            hmacType: parse_hmac;
            default: parse_tlv;
        }
    }
    state parse_hmac {
        hmac = pkt.lookahead<tlv_hmac_start_t>();
        verify(hmac.length == 38, error.NoMatch);
        seen.hmac = true;
        seen.keyId = hmac.keyId;
        transition parse_tlv;
    }
    state parse_tlv {
        bit<8> length = pkt.lookahead<bit<16>>()[7:0];
        pkt.extract(tlvs.next, (bit<32>)length * 8);
        bytes = bytes - 2 - (bit<16>)length;
        transition next_tlv;
    }
    state done {
        seen.complete = true;
        transition accept;
    }
}

parser SrParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    SrhTlvs(SrhTlv_t.HMAC) srhTlvs;

    state start {
        meta.tlvs.complete = false;
        meta.tlvs.hmac = false;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.nextHdr) {
            PROTO_ROUTING: parse_routing;
            default: accept;
        }
    }
    state parse_routing {
        transition select(pkt.lookahead<srh_t>().routingType) {
            ROUTING_SRH: parse_srh;
            default: accept;
        }
    }
    state parse_srh {
        pkt.extract(hdr.srh);
        meta.segmentsToRead = hdr.srh.lastEntry + 1;
        // The header's bytes after its first 8, less the segments'.
        meta.tlvBytes = ((bit<16>)hdr.srh.hdrExtLen << 3) - ((bit<16>)meta.segmentsToRead << 4);
        transition select(hdr.srh.lastEntry, ((bit<16>)hdr.srh.hdrExtLen << 3) >= ((bit<16>)meta.segmentsToRead << 4)) {
            (0 .. 7, true): parse_segment;
            default: accept;
        }
    }
    state parse_segment {
        pkt.extract(hdr.segments.next);
        meta.segmentsToRead = meta.segmentsToRead - 1;
        transition select(meta.segmentsToRead) {
            0: parse_tlvs;
            default: parse_segment;
        }
    }
    state parse_tlvs {
        srhTlvs.apply(pkt, hdr.tlvs, meta.tlvBytes, meta.tlvs);
        transition accept;
    }
}

control SrControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, Refusal_t>(2, PNA_CounterType_t.PACKETS) refused;

    action refuse(Refusal_t why) {
        refused.count(why);
        drop_packet();
        exit;
    }

    table local_sids {
        key = {
            hdr.ipv6.dstAddr : lpm;
        }
        actions = { NoAction; }
        size = 64;
    }
    table domain_sources {
        key = {
            hdr.ipv6.srcAddr : lpm;
        }
        actions = { NoAction; }
        size = 256;
    }
    action key_known() {
        send_to_port(VERIFIER_VPORT);
    }
    table hmac_keys {
        key = {
            meta.tlvs.keyId     : exact @name("key_id");
            hdr.ipv6.srcAddr    : lpm @name("source");
        }
        actions = { key_known; refuse; }
        const default_action = refuse(Refusal_t.UNKNOWN_KEY);
        size = 1024;
    }

    action end() {
        hdr.srh.segmentsLeft = hdr.srh.segmentsLeft - 1;
        hdr.ipv6.dstAddr = hdr.segments[hdr.srh.segmentsLeft].sid;
        hdr.ipv6.hopLimit = hdr.ipv6.hopLimit - 1;
        send_to_port(UPLINK_PORT);
    }

    apply {
        send_to_port(HOST_VPORT);
        if (!hdr.srh.isValid() || !local_sids.apply().hit) {
            exit;
        }
        if (!domain_sources.apply().hit) {
            if (meta.tlvs.hmac) {
                hmac_keys.apply();
            } else if (meta.tlvs.complete) {
                refuse(Refusal_t.NO_HMAC);
            } else {
                // What the NIC could not read, the verifier does.
                send_to_port(VERIFIER_VPORT);
            }
            exit;
        }
        if (hdr.srh.segmentsLeft != 0 && hdr.srh.segmentsLeft <= hdr.srh.lastEntry &&
            hdr.ipv6.hopLimit > 1 && hdr.segments[0].isValid()) {
            end();
        }
    }
}

control SrDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(SrParser(), SrControl(), SrDeparser()) main;
