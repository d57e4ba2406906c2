// Hot-key detection for a key-value store's in-network cache, on the NIC
// of a storage server (in the manner of NetCache). Reads of keys the cache
// holds are counted per key, on a direct counter of the cache table, and
// go to the cache's vport. Reads of other keys are counted in a count-min
// sketch of three rows, each a copy of one control with its own hash seed
// (a constructor argument) and its own registers; when the least of the
// three counts reaches the threshold the controller sets, the key is
// reported to the controller in a digest, once: a Bloom filter of two
// rows remembers the keys already reported until the controller clears
// it with the sketch, every few seconds. Writes and deletes go to the
// server and invalidate nothing here (the controller evicts).
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> KV_PORT = 50000;
const PortId_t SERVER_VPORT = (PortId_t)32w0x100;
const PortId_t CACHE_VPORT = (PortId_t)32w0x101;

typedef bit<128> Key_t;
typedef bit<10>  Cell_t;
const bit<32> CELLS = 1024;

enum bit<8> KvOp_t {
    GET    = 1,
    PUT    = 2,
    DELETE = 3
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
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

header kv_t {
    KvOp_t  op;
    bit<32> seq;
    Key_t   key;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    kv_t       kv;
}

struct hot_key_t {
    Key_t   key;
    bit<32> estimate;
}

struct metadata_t {
    bit<32> row0;
    bit<32> row1;
    bit<32> row2;
    bit<32> estimate;
}

parser KvParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            KV_PORT: parse_kv;
            default: accept;
        }
    }
    state parse_kv {
        pkt.extract(hdr.kv);
        transition accept;
    }
}

// One row of the sketch: counts the key in its cell and says the count.
control SketchRow(in Key_t key, out bit<32> count)(bit<16> seed) {
    Hash<Cell_t>(PNA_HashAlgorithm_t.CRC32) cellHash;
    @name("cells") Register<bit<32>, Cell_t>(CELLS) cells;
    apply {
        Cell_t cell = cellHash.get_hash({ seed, key });
        count = cells.read(cell) |+| 1;
        cells.write(cell, count);
    }
}

// One row of the filter of reported keys: says whether the key's bit was
// set, and sets it when asked to.
control BloomRow(in Key_t key, in bool set, out bit<1> seen)(bit<16> seed) {
    Hash<Cell_t>(PNA_HashAlgorithm_t.CRC32) bitHash;
    @name("bits") Register<bit<1>, Cell_t>(CELLS) bits;
    apply {
        Cell_t cell = bitHash.get_hash({ seed, key });
        seen = bits.read(cell);
        if (set) {
            bits.write(cell, 1);
        }
    }
}

control KvControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) cachedReads;
    @name("hot_threshold") Register<bit<32>, bit<1>>(1) threshold;
    Digest<hot_key_t>() hotKeys;

    SketchRow(16w0x5a01) row0;
    SketchRow(16w0x5a02) row1;
    SketchRow(16w0x5a03) row2;
    BloomRow(16w0xb001) seen0;
    BloomRow(16w0xb002) seen1;

    action cached() {
        send_to_port(CACHE_VPORT);
        cachedReads.count();
    }
    @name("cache") table cache {
        key = { hdr.kv.key : exact @name("key"); }
        actions = { cached; @defaultonly NoAction; }
        default_action = NoAction;
        pna_direct_counter = cachedReads;
        size = 65536;
    }

    apply {
        send_to_port(SERVER_VPORT);
        if (!hdr.kv.isValid() || hdr.kv.op != KvOp_t.GET) {
            exit;
        }
        if (cache.apply().hit) {
            exit;
        }
        row0.apply(hdr.kv.key, meta.row0);
        row1.apply(hdr.kv.key, meta.row1);
        row2.apply(hdr.kv.key, meta.row2);
        meta.estimate = meta.row0;
        if (meta.row1 < meta.estimate) {
            meta.estimate = meta.row1;
        }
        if (meta.row2 < meta.estimate) {
            meta.estimate = meta.row2;
        }
        bool hot = meta.estimate >= threshold.read(0);
        bit<1> s0;
        bit<1> s1;
        seen0.apply(hdr.kv.key, hot, s0);
        seen1.apply(hdr.kv.key, hot, s1);
        if (hot && (s0 & s1) == 0) {
            hotKeys.pack({ hdr.kv.key, meta.estimate });
        }
    }
}

control KvDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(KvParser(), KvControl(), KvDeparser()) main;
