// Carrier-grade NAT with port-block allocation (RFC 6888 style logging by
// blocks). The first packet of a subscriber from the access side misses the
// subscriber table, whose default action takes the next block of 64 ports
// from a register and adds the subscriber's entry (add-on-miss); later
// packets translate the source address to the pool address and the source
// port into the subscriber's block, the low bits of the port kept from a
// hash of the flow. Return traffic is translated back by the public port's
// block (an exact table the controller fills from the allocation log).
#include <core.p4>
#include <pna.p4>

typedef bit<10> PortBlock_t;     // 1024 blocks of 64 ports
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const ExpireTimeProfileId_t SUBSCRIBER_IDLE = (ExpireTimeProfileId_t)7;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
header ports_t { bit<16> src; bit<16> dst; }
struct headers_t { ethernet_t ethernet; ipv4_t ipv4; ports_t ports; }
struct metadata_t {
    bool        fromAccess;
    PortBlock_t block;
    bit<32>     poolAddr;
}
struct block_params_t { PortBlock_t block; }

parser NatParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (5, 0, PROTO_TCP): parse_ports;
            (5, 0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

control NatControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<16>, bit<1>>(1) next_block;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) flow_hash;
    Counter<bit<64>, bit<1>>(2, PNA_CounterType_t.PACKETS) allocations;

    action has_block(PortBlock_t block) {
        meta.block = block;
    }
    action allocate() {
        bit<16> b = next_block.read(0);
        next_block.write(0, b + 1);
        meta.block = b[9:0];
        allocations.count(0);
        add_entry("has_block", (block_params_t){ block = meta.block }, SUBSCRIBER_IDLE);
    }
    @noWarn("ignore-prop")
    table subscribers {
        key = { hdr.ipv4.src : exact @name("subscriber"); }
        actions = { @tableonly has_block; @defaultonly allocate; }
        const default_action = allocate();
        add_on_miss = true;
        size = 1024;
    }

    action pool(bit<32> addr) { meta.poolAddr = addr; }
    table pools {
        key = { meta.block : range @name("block"); }
        actions = { pool; }
        const default_action = pool(0xC6336401);   // 198.51.100.1
        size = 16;
    }

    action back_to(bit<32> subscriber, PortId_t port) {
        hdr.ipv4.dst = subscriber;
        send_to_port(port);
    }
    action no_binding() { drop_packet(); }
    table bindings {
        key = {
            hdr.ipv4.dst        : exact @name("pool_addr");
            hdr.ports.dst[15:6] : exact @name("block");
        }
        actions = { back_to; no_binding; }
        const default_action = no_binding();
        size = 1024;
    }

    action access_side() { meta.fromAccess = true; }
    table access_ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { access_side; NoAction; }
        const default_action = NoAction();
        size = 64;
    }

    apply {
        if (!hdr.ports.isValid()) {
            drop_packet();
            return;
        }
        access_ports.apply();
        if (meta.fromAccess) {
            subscribers.apply();
            pools.apply();
            bit<16> low = flow_hash.get_hash({ hdr.ipv4.dst, hdr.ports.src, hdr.ports.dst });
            hdr.ipv4.src = meta.poolAddr;
            hdr.ports.src = meta.block ++ low[5:0];
            send_to_port((PortId_t)0);
        } else {
            bindings.apply();
        }
    }
}

control NatDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() sum;
    apply {
        sum.clear();
        sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                  hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                  hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst });
        hdr.ipv4.hdrChecksum = sum.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(NatParser(), NatControl(), NatDeparser()) main;
