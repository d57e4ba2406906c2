// Uses every construct of the P4_16 grammar that the printer writes.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
type bit<32> addr_t;
const bit<16> ETH_IPV4 = 16w0x0800;
const int SIGNED_CONST = -5;
const bool FLAG = true;
const bit<8> SLICE = 8w0b1010_1010;
const bit<8> OCTAL = 8w0o17;
const int<8> SMALL = 8s3;
const tuple<bit<8>, bool> PAIR = { 8w1, false };

error {
    BadVersion,
    BadLength
}

match_kind {
    range_match
}

enum Direction_t {
    IN,
    OUT
}

enum bit<8> Proto_t {
    TCP = 6,
    UDP = 17
}

@name("eth") header ethernet_t {
    mac_t     dst;
    mac_t     src;
    bit<16>   etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
    bit<16> totalLen;
    bit<16> id;
    bit<3>  flags;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> checksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
    varbit<320> options;
}

header vlan_t {
    bit<16> tci;
    bit<16> etherType;
}

header_union ip_u {
    ipv4_t v4;
}

struct headers_t {
    ethernet_t eth;
    vlan_t[2]  vlans;
    ipv4_t     ipv4;
}

struct main_metadata_t {
    @hidden bit<32> x;
    bit<8>          y;
    Direction_t     dir;
    Proto_t         proto;
}

struct Pair<T> {
    T first;
    T second;
}

extern Thing<T> {
    Thing(bit<32> size);
    T get(in bit<32> index);
    abstract void update(inout T value);
}

extern void log_it<T>(in T value);

bit<8> twice(in bit<8> v) {
    return v + v;
}

parser MainParserImpl(packet_in pkt, out headers_t hdr, inout main_metadata_t meta,
                      in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(4) extra_types;
    bit<8> counter = 0;

    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETH_IPV4: parse_ipv4;
            0x8100 &&& 0xefff: parse_vlan;
            extra_types: accept;
            0x9000 .. 0x90ff: reject;
            default: accept;
        }
    }

    state parse_vlan {
        pkt.extract(hdr.vlans.next);
        counter = counter + 1;
        transition select(hdr.vlans.last.etherType, counter) {
            (ETH_IPV4, _): parse_ipv4;
            (_, 2): accept;
            default: parse_vlan;
        }
    }

    state parse_ipv4 {
        pkt.extract(hdr.ipv4, (bit<32>)(((bit<16>)hdr.ipv4.ihl - 5) * 32));
        verify(hdr.ipv4.version == 4, error.BadVersion);
        transition accept;
    }
}

control MainControlImpl(inout headers_t hdr, inout main_metadata_t meta,
                        in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS) hits;
    bit<32> tmp;
    Pair<bit<8>> pr = { 1, 2 };

    action drop() {
        drop_packet();
    }

    @name("fwd") action forward(PortId_t port, bit<8> mark) {
        send_to_port(port);
        meta.y = mark;
        meta.x = meta.x |+| 1;
        meta.x = meta.x |-| 1;
        meta.x[7:0] = mark;
        meta.x = meta.x << 2 >> 1;
        meta.x = ~meta.x & 0xff | 0x100 ^ 3;
        meta.x = (bit<32>)(meta.y ++ mark ++ 16w0);
        tmp = meta.x % 7 / 2 * 3 - 1;
        meta.x = -tmp;
        meta.x = (meta.y == 1 ? 32w1 : 32w2);
    }

    table fwd_table {
        key = {
            hdr.eth.dst       : exact;
            hdr.ipv4.dstAddr  : lpm @name("dst");
            meta.y            : ternary;
        }
        actions = {
            drop;
            forward;
            @defaultonly NoAction;
        }
        const default_action = drop();
        size = 1024;
    }

    table const_table {
        key = {
            meta.y: exact;
            meta.x: ternary;
        }
        actions = {
            forward;
            drop;
        }
        const entries = {
            (1, 0 &&& 0xff) : forward(1, 2);
            (2, _) : drop();
            priority=10: (3, 5) : drop();
        }
    }

    table single_key {
        key = {
            meta.y: exact;
        }
        actions = {
            drop;
        }
        entries = {
            const 5 : drop();
        }
    }

    apply {
        bit<8> local = twice(meta.y);
        if (hdr.ipv4.isValid() && !(hdr.ipv4.ttl == 0) || false) {
            fwd_table.apply();
        } else if (hdr.eth.isValid()) {
            meta.x = 1;
        } else {
            exit;
        }
        switch (fwd_table.apply().action_run) {
            drop: {
                meta.y = 0;
            }
            forward:
            default: {
                return;
            }
        }
        if (const_table.apply().hit) {
            hits.count(meta.y);
        }
        meta.x = hdr.vlans[0].tci ++ hdr.vlans[1].tci;
        meta.y = hdr.ipv4.ttl[7:4] ++ 4w0;
        local = local + (bit<8>)meta.x;
        log_it<bit<8>>(local);
        log_it(hdr);
        hdr.vlans[1].setInvalid();
        meta.dir = Direction_t.IN;
        meta.proto = Proto_t.TCP;
        meta.x = (bit<32>)meta.proto;
        pr.first = pr.second;
        tmp = 32w0xdead_beef;
        {
            bit<8> scratch = 8w255;
            scratch = scratch >> 1;
        }
        single_key.apply();
    }
}

control MainDeparserImpl(packet_out pkt, inout headers_t hdr, in main_metadata_t meta,
                         in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.vlans);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(MainParserImpl(), MainControlImpl(), MainDeparserImpl()) main;
