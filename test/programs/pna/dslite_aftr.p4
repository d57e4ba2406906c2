// A softwire concentrator (IPv4-in-IPv6) with an ARP proxy, on the PNA NIC.
// From the network, IPv6 packets from a registered softwire initiator are
// decapsulated after up to three extension headers, which the parser keeps
// in a stack of header unions (the option-style headers share one layout,
// the fragment header has its own); non-first fragments go to the host for
// reassembly. The inner IPv4 packet takes the outer ECN congestion mark, its
// TTL goes down by one and its checksum is patched incrementally. From the
// host, IPv4 packets are wrapped in IPv6 towards the initiator that owns the
// destination, the traffic class rewritten from a DSCP map and the flow
// label taken from a hash. ARP requests from the host for any address behind
// a softwire are answered on the host port with the concentrator's MAC.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_ARP  = 0x0806;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  NH_HOPOPT   = 0;
const bit<8>  NH_IPV4     = 4;
const bit<8>  NH_ROUTING  = 43;
const bit<8>  NH_FRAGMENT = 44;
const bit<8>  NH_DSTOPT   = 60;
const PortId_t HOST_PORT = (PortId_t) 32w0;

header ethernet_t {
    bit<48> dst;
    bit<48> src;
    bit<16> etherType;
}

header arp_t {
    bit<16> htype;
    bit<16> ptype;
    bit<8>  hlen;
    bit<8>  plen;
    bit<16> oper;
    bit<48> sha;
    bit<32> spa;
    bit<48> tha;
    bit<32> tpa;
}

header ipv6_t {
    bit<4>   version;
    bit<6>   dscp;
    bit<2>   ecn;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> src;
    bit<128> dst;
}

// Hop-by-hop, routing and destination options: only the first 8 bytes are
// taken; longer ones are not terminated here.
header opt_ext_t {
    bit<8>  nextHdr;
    bit<8>  hdrExtLen;
    bit<48> data;
}

header frag_ext_t {
    bit<8>  nextHdr;
    bit<8>  reserved;
    bit<13> offset;
    bit<2>  res;
    bit<1>  more;
    bit<32> ident;
}

header_union ext_t {
    opt_ext_t  opt;
    frag_ext_t frag;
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
    bit<32> src;
    bit<32> dst;
}

struct headers_t {
    ethernet_t ethernet;
    arp_t      arp;
    ipv6_t     ipv6;
    ext_t[3]   ext;
    ipv4_t     ipv4;
}

error { LongExtension }

struct metadata_t {
    bit<8>  last_nh;
    bool    fragmented;
    bit<2>  n_ext;
    bit<16> old_ttl_word;   // TTL and protocol as received
    bit<16> old_tos_word;   // zero byte and TOS as received
    bit<8>  zero;           // never written: pads the TOS to a word
}

parser OptExt(in opt_ext_t e, out bit<8> nh) {
    state start {
        verify(e.hdrExtLen == 0, error.LongExtension);
        nh = e.nextHdr;
        transition accept;
    }
}

parser AftrParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    OptExt() opt_ext;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_ARP:  parse_arp;
            ETHERTYPE_IPV6: parse_ipv6;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_arp {
        pkt.extract(hdr.arp);
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.last_nh = hdr.ipv6.nextHdr;
        transition next_header;
    }
    state next_header {
        transition select(meta.last_nh) {
            NH_HOPOPT:   parse_opt;
            NH_ROUTING:  parse_opt;
            NH_DSTOPT:   parse_opt;
            NH_FRAGMENT: parse_frag;
            NH_IPV4:     parse_ipv4;
            default: accept;
        }
    }
    state parse_opt {
        pkt.extract(hdr.ext.next.opt);
        opt_ext.apply(hdr.ext[meta.n_ext].opt, meta.last_nh);
        meta.n_ext = meta.n_ext + 1;
        transition select(meta.n_ext) {
            3: accept;
            default: next_header;
        }
    }
    state parse_frag {
        pkt.extract(hdr.ext.next.frag);
        meta.last_nh = hdr.ext[meta.n_ext].frag.nextHdr;
        meta.fragmented = hdr.ext[meta.n_ext].frag.offset != 0 ||
                          hdr.ext[meta.n_ext].frag.more == 1;
        meta.n_ext = meta.n_ext + 1;
        transition select(meta.fragmented, meta.n_ext) {
            (true, _): accept;
            (false, 3): accept;
            default: next_header;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.old_ttl_word = hdr.ipv4.ttl ++ hdr.ipv4.protocol;
        meta.old_tos_word = 8w0 ++ hdr.ipv4.dscp ++ hdr.ipv4.ecn;
        transition accept;
    }
}

// ARP answers for the addresses a softwire serves.
control ArpProxy(inout headers_t hdr, in PortId_t in_port, in bit<48> my_mac) {
    action reply() {
        bit<32> asked = hdr.arp.tpa;
        hdr.arp.oper = 2;
        hdr.arp.tha = hdr.arp.sha;
        hdr.arp.tpa = hdr.arp.spa;
        hdr.arp.sha = my_mac;
        hdr.arp.spa = asked;
        hdr.ethernet.dst = hdr.ethernet.src;
        hdr.ethernet.src = my_mac;
        send_to_port(in_port);
    }
    action ignore() {
        send_to_port(HOST_PORT);
    }
    table arp_answers {
        key = {
            hdr.arp.oper : exact;
            hdr.arp.tpa  : lpm;
        }
        actions = { reply; ignore; }
        const default_action = ignore();
        size = 512;
    }
    apply {
        if (hdr.arp.htype == 1 && hdr.arp.ptype == ETHERTYPE_IPV4 &&
            hdr.arp.hlen == 6 && hdr.arp.plen == 4) {
            arp_answers.apply();
        } else {
            ignore();
        }
    }
}

control AftrControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Hash<bit<20>>(PNA_HashAlgorithm_t.CRC16) flow_label;
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS) outcome;
    ArpProxy() arp_proxy;
    bit<128> aftr_addr = 0;
    bit<48> aftr_mac = 0;

    action set_identity(bit<128> addr, bit<48> mac) {
        aftr_addr = addr;
        aftr_mac = mac;
    }
    table identity {
        key = { istd.input_port : exact; }
        actions = { set_identity; }
        default_action = set_identity(0, 0);
        size = 16;
    }

    action decap(PortId_t port) {
        if (hdr.ipv6.ecn == 3 && hdr.ipv4.ecn != 0) {
            hdr.ipv4.ecn = 3;
        }
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        hdr.ipv6.setInvalid();
        hdr.ext[0].opt.setInvalid();
        hdr.ext[0].frag.setInvalid();
        hdr.ext[1].opt.setInvalid();
        hdr.ext[1].frag.setInvalid();
        hdr.ext[2].opt.setInvalid();
        hdr.ext[2].frag.setInvalid();
        hdr.ethernet.etherType = ETHERTYPE_IPV4;
        send_to_port(port);
        outcome.count(1);
    }
    action to_host() {
        send_to_port(HOST_PORT);
        outcome.count(0);
    }
    table softwires {
        key = {
            hdr.ipv6.src : exact;
            hdr.ipv4.src : ternary;
        }
        actions = { decap; to_host; }
        default_action = to_host();
        size = 8192;
    }

    action encap(bit<128> b4, bit<6> dscp, PortId_t port) {
        hdr.ipv6.setValid();
        hdr.ipv6.version = 6;
        hdr.ipv6.dscp = dscp;
        hdr.ipv6.ecn = hdr.ipv4.ecn;
        hdr.ipv6.flowLabel = flow_label.get_hash(20w1,
            { hdr.ipv4.src, hdr.ipv4.dst, hdr.ipv4.protocol }, 20w0xffffe);
        hdr.ipv6.payloadLen = hdr.ipv4.totalLen;
        hdr.ipv6.nextHdr = NH_IPV4;
        hdr.ipv6.hopLimit = 64;
        hdr.ipv6.src = aftr_addr;
        hdr.ipv6.dst = b4;
        hdr.ethernet.etherType = ETHERTYPE_IPV6;
        send_to_port(port);
        outcome.count(2);
    }
    action unreachable() {
        send_to_port(HOST_PORT);
        outcome.count(3);
    }
    table initiators {
        key = {
            hdr.ipv4.dst  : lpm;
            hdr.ipv4.dscp : ternary;
        }
        actions = { encap; unreachable; }
        default_action = unreachable();
        entries = {
            (32w0x0a000000 &&& 32w0xff000000, 6w46 &&& 6w0x3f) : unreachable();
        }
        size = 8192;
    }

    apply {
        identity.apply();
        if (hdr.arp.isValid()) {
            if (istd.input_port == HOST_PORT && hdr.arp.oper == 1) {
                arp_proxy.apply(hdr, istd.input_port, aftr_mac);
            } else {
                to_host();
            }
        } else if (hdr.ipv6.isValid()) {
            if (meta.fragmented || !hdr.ipv4.isValid() ||
                hdr.ipv6.dst != aftr_addr) {
                to_host();
            } else if (hdr.ipv4.ttl <= 1) {
                to_host();
            } else {
                softwires.apply();
            }
        } else if (hdr.ipv4.isValid() && istd.input_port == HOST_PORT) {
            initiators.apply();
        } else {
            to_host();
        }
    }
}

control AftrDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // Only TTL and ECN may have changed since the parser: patch the sum
        // by the difference (nothing changes for an untouched header).
        ck.set_state(~hdr.ipv4.hdrChecksum);
        ck.subtract({ meta.old_ttl_word, meta.old_tos_word });
        ck.add({ hdr.ipv4.ttl, hdr.ipv4.protocol, meta.zero, hdr.ipv4.dscp,
                 hdr.ipv4.ecn });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.arp);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.ext);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(AftrParser(), AftrControl(), AftrDeparser()) main;
