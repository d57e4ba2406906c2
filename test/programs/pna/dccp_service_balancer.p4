// A load balancer for DCCP (RFC 4340) services behind virtual addresses.
// A packet from a client to a virtual address and port is sent to one of
// the service's backends, chosen by an action selector over the client's
// address and port, so every packet of a connection reaches the same
// backend; the destination address is rewritten, and the DCCP checksum,
// which covers the pseudo-header, is mended incrementally (RFC 1624). A
// DCCP-Request also carries a service code, which must be one the virtual
// service offers: others are dropped and counted. Replies from a backend
// get the virtual address back as their source. Both short (24-bit) and
// extended (48-bit) sequence numbers are parsed; a packet whose data offset
// points inside its own generic header is malformed and dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_DCCP = 33;
const PortId_t BACKEND_SIDE = (PortId_t) 32w0;
const PortId_t CLIENT_SIDE = (PortId_t) 32w1;

error { DataOffsetTooSmall }

enum bit<4> dccp_type_t {
    REQUEST  = 0,
    RESPONSE = 1,
    DATA     = 2,
    ACK      = 3,
    DATAACK  = 4,
    CLOSEREQ = 5,
    CLOSE    = 6,
    RESET    = 7,
    SYNC     = 8,
    SYNCACK  = 9
}

enum bit<8> event_t {
    TO_BACKEND   = 0,
    FROM_BACKEND = 1,
    BAD_SERVICE  = 2,
    MALFORMED    = 3,
    NO_SERVICE   = 4
}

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

header dccp_t {
    bit<16>     srcPort;
    bit<16>     dstPort;
    bit<8>      dataOffset;
    bit<4>      ccVal;
    bit<4>      csCov;
    bit<16>     checksum;
    bit<3>      res;
    dccp_type_t type;
    bit<1>      x;
}

header seq_long_t {
    bit<8>  reserved;
    bit<48> seq;
}

header seq_short_t {
    bit<24> seq;
}

header_union dccp_seq_t {
    seq_long_t  long;
    seq_short_t short;
}

header service_code_t {
    bit<32> code;
}

struct headers_t {
    ethernet_t     ethernet;
    ipv4_t         ipv4;
    dccp_t         dccp;
    dccp_seq_t     seq;
    service_code_t service;
}

struct meta_t {
    bit<32> old_addr;
    bit<32> new_addr;
    bool    rewritten;
}

parser DccpParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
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
            (5, 0, PROTO_DCCP): parse_dccp;
            default: accept;
        }
    }
    state parse_dccp {
        pkt.extract(hdr.dccp);
        transition select(hdr.dccp.x) {
            1: parse_long;
            0: parse_short;
        }
    }
    state parse_long {
        // Generic header with a 48-bit sequence number: 4 words.
        verify(hdr.dccp.dataOffset >= 4, error.DataOffsetTooSmall);
        pkt.extract(hdr.seq.long);
        transition select(hdr.dccp.type) {
            dccp_type_t.REQUEST: parse_service;
            default: accept;
        }
    }
    state parse_short {
        verify(hdr.dccp.dataOffset >= 3, error.DataOffsetTooSmall);
        pkt.extract(hdr.seq.short);
        transition select(hdr.dccp.type) {
            dccp_type_t.REQUEST: parse_service;
            default: accept;
        }
    }
    state parse_service {
        pkt.extract(hdr.service);
        transition accept;
    }
}

// One's-complement sum of two 16-bit words.
bit<16> ones_add(in bit<16> a, in bit<16> b) {
    bit<17> s = (bit<17>) a + (bit<17>) b;
    return s[15:0] + (bit<16>) s[16:16];
}

// RFC 1624, eqn. 3: the checksum after a 32-bit word of its data changed.
bit<16> csum_replace4(in bit<16> check, in bit<32> from, in bit<32> to) {
    bit<16> sum = ones_add(~check, ~from[31:16]);
    sum = ones_add(sum, ~from[15:0]);
    sum = ones_add(sum, to[31:16]);
    sum = ones_add(sum, to[15:0]);
    return ~sum;
}

control Rewrite(inout headers_t hdr, in meta_t meta) {
    apply {
        if (meta.rewritten) {
            hdr.dccp.checksum = csum_replace4(hdr.dccp.checksum, meta.old_addr, meta.new_addr);
        }
    }
}

control DccpControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, event_t>(5, PNA_CounterType_t.PACKETS_AND_BYTES) events;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) per_service;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 1024, 16) backend_selector;
    Rewrite() rewrite;

    action offer() { }
    action refuse() {
        events.count(event_t.BAD_SERVICE);
        drop_packet();
    }
    table service_codes {
        key = {
            hdr.ipv4.dstAddr     : exact @name("vip");
            hdr.dccp.dstPort     : exact @name("port");
            hdr.service.code     : ternary @name("service_code");
        }
        actions = { offer; refuse; }
        const default_action = refuse();
        size = 512;
    }

    action to_backend(bit<32> addr, bit<48> mac) {
        meta.old_addr = hdr.ipv4.dstAddr;
        meta.new_addr = addr;
        meta.rewritten = true;
        hdr.ipv4.dstAddr = addr;
        hdr.ethernet.dstAddr = mac;
        send_to_port(BACKEND_SIDE);
        per_service.count();
    }
    table services {
        key = {
            hdr.ipv4.dstAddr : exact @name("vip");
            hdr.dccp.dstPort : exact @name("port");
            hdr.ipv4.srcAddr : selector;
            hdr.dccp.srcPort : selector;
        }
        actions = { to_backend; }
        pna_implementation = backend_selector;
        pna_direct_counter = per_service;
        size = 256;
    }

    action from_backend(bit<32> vip) {
        meta.old_addr = hdr.ipv4.srcAddr;
        meta.new_addr = vip;
        meta.rewritten = true;
        hdr.ipv4.srcAddr = vip;
        send_to_port(CLIENT_SIDE);
        events.count(event_t.FROM_BACKEND);
    }
    action pass() { send_to_port(CLIENT_SIDE); }
    table backends {
        key = {
            hdr.ipv4.srcAddr : exact @name("backend");
            hdr.dccp.srcPort : exact @name("port");
        }
        actions = { from_backend; pass; }
        default_action = pass();
        size = 1024;
    }

    apply {
        if (istd.parser_error == error.DataOffsetTooSmall) {
            events.count(event_t.MALFORMED);
            drop_packet();
            return;
        }
        if (!hdr.dccp.isValid()) {
            send_to_port(istd.input_port == BACKEND_SIDE ? CLIENT_SIDE : BACKEND_SIDE);
            return;
        }
        if (istd.input_port == BACKEND_SIDE) {
            backends.apply();
        } else {
            if (hdr.service.isValid()) {
                switch (service_codes.apply().action_run) {
                    refuse: { return; }
                    default: { }
                }
            }
            if (services.apply().hit) {
                events.count(event_t.TO_BACKEND);
            } else {
                events.count(event_t.NO_SERVICE);
                drop_packet();
            }
        }
        rewrite.apply(hdr, meta);
    }
}

control DccpDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;
    apply {
        ip_sum.clear();
        ip_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                     hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                     hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ip_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.dccp);
        pkt.emit(hdr.seq);
        pkt.emit(hdr.service);
    }
}

PNA_NIC(DccpParser(), DccpControl(), DccpDeparser()) main;
