// A privacy scrubber for hosts behind a NIC: the IPv4 identification field
// of outgoing packets leaks a host's packet counter (idle scans count it),
// so it is replaced with a random value for every packet that may not be
// fragmented (DF set, not a fragment), and from a per-host counter in a
// register, started at a random point, for the others, whose fragments
// must share one id. The TTL of outgoing packets is also set to one value
// per tenant (operating-system fingerprinting reads it). The header
// checksum is recomputed in the deparser.
#include <core.p4>
#include <pna.p4>

typedef bit<8> HostSlot_t;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<3>  FLAG_DF = 0b010;
const bit<3>  FLAG_MF = 0b001;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
struct headers_t { ethernet_t ethernet; ipv4_t ipv4; }
struct metadata_t {
    HostSlot_t slot;
    bool       known;
}

parser ScrubParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition accept;
    }
}

control ScrubControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Random<bit<16>>(1, 0xFFFF) random_id;
    Register<bit<16>, HostSlot_t>(256) next_id;

    action host(HostSlot_t slot, bit<8> ttl) {
        meta.slot = slot;
        meta.known = true;
        hdr.ipv4.ttl = ttl;
    }
    table hosts {
        key = {
            istd.input_port : exact @name("vport");
            hdr.ipv4.src    : exact @name("src");
        }
        actions = { host; NoAction; }
        const default_action = NoAction();
        size = 256;
    }

    action fragmentable_id() {
        bit<16> id = next_id.read(meta.slot);
        // The target calls no extern under a condition in an action.
        bit<16> start = random_id.read();
        if (id == 0) {
            id = start;
        }
        hdr.ipv4.id = id;
        next_id.write(meta.slot, id + 1);
    }

    apply {
        if (hdr.ipv4.isValid()) {
            hosts.apply();
            bool whole = (hdr.ipv4.flags & FLAG_DF) != 0 &&
                         (hdr.ipv4.flags & FLAG_MF) == 0 && hdr.ipv4.fragOffset == 0;
            if (whole) {
                hdr.ipv4.id = random_id.read();
            } else if (meta.known && hdr.ipv4.fragOffset == 0) {
                // The first fragment takes the id; the controller's
                // reassembly offload keeps it for the others.
                fragmentable_id();
            }
        }
        send_to_port((PortId_t)0);
    }
}

control ScrubDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() sum;
    apply {
        sum.clear();
        sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                  hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                  hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst });
        hdr.ipv4.hdrChecksum = sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(ScrubParser(), ScrubControl(), ScrubDeparser()) main;
