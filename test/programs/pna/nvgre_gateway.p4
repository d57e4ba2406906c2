// An NVGRE gateway on the PNA NIC. Frames of the virtual machines behind
// the host's virtual ports belong to a virtual subnet (VSID); a frame to a
// known customer address of its subnet is wrapped in GRE with the key bit
// set (the VSID and a flow id from the inner frame's hash) inside IPv4 or
// IPv6 to the provider address of the host behind that customer address.
// From the network, GRE packets to one of our provider addresses (a parser
// value set the controller fills) whose flags are just the key bit, and
// whose protocol is transparent Ethernet bridging, are unwrapped; the VSID
// and inner destination choose the virtual port. A frame to an unknown
// customer address in its subnet goes to the host's flood handler.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_TEB = 0x6558;
const bit<8>  PROTO_GRE = 47;

const PortId_t HOST_PORT = (PortId_t) 32w0;

typedef bit<24> Vsid_t;

error {
    BadTunnel
}

// GRE with a key: 4 bytes of flags and protocol, 4 of key.
const bit<16> GRE_LEN = 8;
const bit<16> ETHERNET_LEN = 14;

enum bit<3> Result_t {
    ENCAP_V4   = 0,
    ENCAP_V6   = 1,
    DECAP      = 2,
    FLOOD      = 3,
    BAD_TUNNEL = 4,
    TRANSIT    = 5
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

header ipv6_t {
    bit<4>   version;
    bit<6>   dscp;
    bit<2>   ecn;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header gre_t {
    bit<1>  checksumPresent;
    bit<1>  routingPresent;
    bit<1>  keyPresent;
    bit<1>  seqPresent;
    bit<9>  reserved0;
    bit<3>  version;
    bit<16> protocol;
}

header nvgre_key_t {
    Vsid_t vsid;
    bit<8> flowId;
}

struct headers_t {
    ethernet_t  outer_ethernet;
    ipv4_t      outer_ipv4;
    ipv6_t      outer_ipv6;
    gre_t       gre;
    nvgre_key_t key;
    ethernet_t  ethernet;
    ipv4_t      ipv4;
}

struct metadata_t {
    Vsid_t   vsid;
    bit<16>  frameLen;
    bool     tunnelled;
    bool     fromNet;
    Result_t result;
}

parser NvgreParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    value_set<bit<32>>(16) provider_v4;
    value_set<bit<128>>(16) provider_v6;
    // The ports that face the provider network; the others are virtual
    // ports of the host.
    value_set<bit<32>>(8) uplinks;

    state start {
        meta.tunnelled = false;
        meta.fromNet = false;
        transition select((bit<32>)istd.input_port) {
            uplinks: from_network;
            default: inner_frame;
        }
    }
    state from_network {
        meta.fromNet = true;
        pkt.extract(hdr.outer_ethernet);
        transition select(hdr.outer_ethernet.etherType) {
            ETHERTYPE_IPV4: outer_v4;
            ETHERTYPE_IPV6: outer_v6;
            default: accept;
        }
    }
    state outer_v4 {
        pkt.extract(hdr.outer_ipv4);
        transition select(hdr.outer_ipv4.dstAddr) {
            provider_v4: outer_v4_ours;
            default: accept;
        }
    }
    state outer_v4_ours {
        transition select(hdr.outer_ipv4.ihl, hdr.outer_ipv4.protocol) {
            (5, PROTO_GRE): gre;
            default: accept;
        }
    }
    state outer_v6 {
        pkt.extract(hdr.outer_ipv6);
        transition select(hdr.outer_ipv6.dstAddr) {
            provider_v6: outer_v6_ours;
            default: accept;
        }
    }
    state outer_v6_ours {
        transition select(hdr.outer_ipv6.nextHdr) {
            PROTO_GRE: gre;
            default: accept;
        }
    }
    // Only the key bit may be set, the version must be 0 and the payload
    // must be an Ethernet frame.
    state gre {
        pkt.extract(hdr.gre);
        transition select(hdr.gre.checksumPresent, hdr.gre.routingPresent,
                          hdr.gre.keyPresent, hdr.gre.seqPresent,
                          hdr.gre.version, hdr.gre.protocol) {
            (0, 0, 1, 0, 0, ETHERTYPE_TEB): gre_key;
            default: bad_gre;
        }
    }
    state bad_gre {
        verify(false, error.BadTunnel);
        transition accept;
    }
    state gre_key {
        pkt.extract(hdr.key);
        meta.tunnelled = true;
        transition inner_frame;
    }
    state inner_frame {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: inner_v4;
            default: accept;
        }
    }
    state inner_v4 {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
}

// The length of the inner frame, which the NIC does not hand the program:
// an IPv4 frame says it, anything else is taken at the largest frame.
bit<16> frame_length(in ethernet_t eth, in ipv4_t ip) {
    if (ip.isValid()) {
        return ETHERNET_LEN + ip.totalLen;
    }
    return 1514;
}

control Encap(inout headers_t hdr, in Vsid_t vsid, in bit<8> flow_id,
              in bit<16> frame_len, out Result_t result) {
    action common(bit<48> next_hop_mac, bit<48> my_mac, PortId_t port) {
        hdr.outer_ethernet.setValid();
        hdr.outer_ethernet.dstAddr = next_hop_mac;
        hdr.outer_ethernet.srcAddr = my_mac;
        hdr.gre.setValid();
        hdr.gre = { 0, 0, 1, 0, 0, 0, ETHERTYPE_TEB };
        hdr.key.setValid();
        hdr.key = { vsid, flow_id };
        send_to_port(port);
    }
    action to_v4(bit<32> my_pa, bit<32> pa, bit<48> next_hop_mac,
                 bit<48> my_mac, PortId_t port) {
        common(next_hop_mac, my_mac, port);
        hdr.outer_ethernet.etherType = ETHERTYPE_IPV4;
        hdr.outer_ipv4.setValid();
        hdr.outer_ipv4 = { 4, 5, 0, 0, 20 + GRE_LEN + frame_len, 0, 2, 0, 64,
                           PROTO_GRE, 0, my_pa, pa };
        result = Result_t.ENCAP_V4;
    }
    action to_v6(bit<128> my_pa, bit<128> pa, bit<48> next_hop_mac,
                 bit<48> my_mac, PortId_t port) {
        common(next_hop_mac, my_mac, port);
        hdr.outer_ethernet.etherType = ETHERTYPE_IPV6;
        hdr.outer_ipv6.setValid();
        hdr.outer_ipv6.version = 6;
        hdr.outer_ipv6.dscp = 0;
        hdr.outer_ipv6.ecn = 0;
        hdr.outer_ipv6.flowLabel = (bit<20>)flow_id;
        hdr.outer_ipv6.payloadLen = GRE_LEN + frame_len;
        hdr.outer_ipv6.nextHdr = PROTO_GRE;
        hdr.outer_ipv6.hopLimit = 64;
        hdr.outer_ipv6.srcAddr = my_pa;
        hdr.outer_ipv6.dstAddr = pa;
        result = Result_t.ENCAP_V6;
    }
    action unknown_ca() {
        send_to_port(HOST_PORT);
        result = Result_t.FLOOD;
    }
    table customer_addresses {
        key = {
            vsid                 : exact @name("vsid");
            hdr.ethernet.dstAddr : exact @name("ca_mac");
        }
        actions = { to_v4; to_v6; unknown_ca; }
        const default_action = unknown_ca();
        size = 32768;
    }
    apply {
        customer_addresses.apply();
    }
}

control NvgreControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Encap() encap;
    Hash<bit<8>>(PNA_HashAlgorithm_t.CRC16) flow_hash;
    Counter<bit<64>, Result_t>(8, PNA_CounterType_t.PACKETS_AND_BYTES) results;
    Counter<bit<64>, bit<12>>(4096, PNA_CounterType_t.BYTES) subnet_bytes;

    action subnet(Vsid_t vsid) {
        meta.vsid = vsid;
    }
    action not_virtual() {
        meta.result = Result_t.TRANSIT;
    }
    table vports {
        key = { istd.input_port : exact @name("vport"); }
        actions = { subnet; not_virtual; }
        const default_action = not_virtual();
        size = 1024;
    }

    action to_vport(PortId_t vport) {
        send_to_port(vport);
        meta.result = Result_t.DECAP;
    }
    action unknown_vm() {
        send_to_port(HOST_PORT);
        meta.result = Result_t.FLOOD;
    }
    table vms {
        key = {
            hdr.key.vsid         : exact @name("vsid");
            hdr.ethernet.dstAddr : ternary @name("ca_mac");
        }
        actions = { to_vport; unknown_vm; }
        const default_action = unknown_vm();
        size = 32768;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            meta.result = Result_t.BAD_TUNNEL;
            results.count(meta.result);
            drop_packet();
            return;
        }
        if (meta.tunnelled) {
            vms.apply();
            subnet_bytes.count((bit<12>)hdr.key.vsid);
            hdr.outer_ethernet.setInvalid();
            hdr.outer_ipv4.setInvalid();
            hdr.outer_ipv6.setInvalid();
            hdr.gre.setInvalid();
            hdr.key.setInvalid();
        } else if (meta.fromNet) {
            // Plain traffic of the provider network is the host's.
            meta.result = Result_t.TRANSIT;
            send_to_port(HOST_PORT);
        } else {
            meta.result = Result_t.TRANSIT;
            switch (vports.apply().action_run) {
                subnet: {
                    meta.frameLen = frame_length(hdr.ethernet, hdr.ipv4);
                    bit<8> flow = flow_hash.get_hash({ hdr.ethernet.srcAddr,
                        hdr.ethernet.dstAddr, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
                    encap.apply(hdr, meta.vsid, flow, meta.frameLen, meta.result);
                    subnet_bytes.count((bit<12>)meta.vsid);
                }
                not_virtual: {
                    send_to_port(HOST_PORT);
                }
            }
        }
        results.count(meta.result);
    }
}

control NvgreDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // An encapsulation needs the outer sum; otherwise it lands in a
        // header that is not emitted, or is the sum the header carries.
        ck.clear();
        ck.add({hdr.outer_ipv4.version, hdr.outer_ipv4.ihl,
                hdr.outer_ipv4.dscp, hdr.outer_ipv4.ecn,
                hdr.outer_ipv4.totalLen, hdr.outer_ipv4.identification,
                hdr.outer_ipv4.flags, hdr.outer_ipv4.fragOffset,
                hdr.outer_ipv4.ttl, hdr.outer_ipv4.protocol,
                hdr.outer_ipv4.srcAddr, hdr.outer_ipv4.dstAddr});
        hdr.outer_ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.outer_ethernet);
        pkt.emit(hdr.outer_ipv4);
        pkt.emit(hdr.outer_ipv6);
        pkt.emit(hdr.gre);
        pkt.emit(hdr.key);
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(NvgreParser(), NvgreControl(), NvgreDeparser()) main;
