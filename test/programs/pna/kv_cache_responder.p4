// Answers read requests of a UDP key-value store from a small cache on the
// NIC of a storage server. The controller installs hot keys in the cache
// table, which points at a slot of registers holding the value (up to four
// 32-bit words) and its length. A GET for a cached, valid slot is answered
// at once: the value words are pushed onto the reply, the addresses swapped
// and the lengths grown. Writes and deletes passing to the server mark the
// slot stale, so the server's reply to the next GET refreshes it. Uncached
// keys are counted in a two-row count-min sketch; keys above the threshold
// are flagged to the CPU in a tag the driver strips.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> KV_PORT = 11311;
const bit<16> HOT_THRESHOLD = 128;

enum bit<8> KvOp_t { GET = 1, PUT = 2, DELETE = 3, REPLY = 4, MISS = 5 }
typedef bit<8> Slot_t;
type bit<64> CacheKey_t;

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
    KvOp_t     op;
    bit<8>     words;
    bit<16>    seq;
    CacheKey_t key;
}

header word_t {
    bit<32> value;
}

// What the CPU hears: a key that the sketch found hot.
header hot_tag_t {
    bit<16>    estimate;
    bit<16>    reserved;
}

struct headers_t {
    hot_tag_t  hot;
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    kv_t       kv;
    word_t[4]  value;
}

struct sketch_t {
    bit<16> row0;
    bit<16> row1;
}

struct cache_ref_t {
    Slot_t slot;
    bool   cached;
    bool   fresh;
}

struct metadata_t {
    cache_ref_t ref;
    sketch_t    sketch;
    bit<8>      words;
}

// One row of a count-min sketch: counts the key in the cell its hash
// picks and gives the count so far. Each row salts the key differently.
control SketchRow<K>(in K key, out bit<16> count)(bit<32> salt) {
    Hash<bit<10>>(PNA_HashAlgorithm_t.CRC32) h;
    Register<bit<16>, bit<10>>(1024) cells;
    apply {
        bit<10> cell = h.get_hash({ salt, key });
        count = cells.read(cell) |+| 1;
        cells.write(cell, count);
    }
}

bit<16> min16(in bit<16> a, in bit<16> b) {
    return a < b ? a : b;
}

void swap<T>(inout T a, inout T b) {
    T t = a;
    a = b;
    b = t;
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
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol) {
            (5, 17): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.srcPort, hdr.udp.dstPort) {
            (_, KV_PORT): parse_kv;
            (KV_PORT, _): parse_kv;
            default: accept;
        }
    }
    state parse_kv {
        pkt.extract(hdr.kv);
        meta.words = hdr.kv.words;
        transition select(hdr.kv.words) {
            0: accept;
            1 .. 4: parse_word;
            default: accept;
        }
    }
    state parse_word {
        pkt.extract(hdr.value.next);
        meta.words = meta.words - 1;
        transition select(meta.words) {
            0: accept;
            default: parse_word;
        }
    }
}

control KvControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<10>>(1024) words;
    Register<bit<8>, Slot_t>(256) lengths;
    Register<bit<1>, Slot_t>(256) stale;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) cache_hits;
    SketchRow<tuple<CacheKey_t>>(32w0x9e3779b9) row0;
    SketchRow<tuple<bit<32>, CacheKey_t>>(32w0x7f4a7c15) row1;

    action cached(Slot_t slot) {
        meta.ref.slot = slot;
        meta.ref.cached = true;
        meta.ref.fresh = stale.read(slot) == 0;
    }
    @name("kv_cache")
    table cache {
        key = { hdr.kv.key : exact @name("key"); }
        actions = { cached; NoAction; }
        const default_action = NoAction();
        pna_direct_counter = cache_hits;
        size = 256;
    }

    action mark_stale() { stale.write(meta.ref.slot, 1); }
    action refresh() {
        stale.write(meta.ref.slot, 0);
        lengths.write(meta.ref.slot, hdr.kv.words);
        bit<10> base = meta.ref.slot ++ 2w0;
        words.write(base, hdr.value[0].value);
        words.write(base | 1, hdr.value[1].value);
        words.write(base | 2, hdr.value[2].value);
        words.write(base | 3, hdr.value[3].value);
    }

    // Builds the reply in place of the request.
    action answer() {
        bit<10> base = meta.ref.slot ++ 2w0;
        bit<8> n = lengths.read(meta.ref.slot);
        hdr.value.push_front(4);
        hdr.value[0] = { words.read(base) };
        hdr.value[1] = { words.read(base + 1) };
        hdr.value[2] = { words.read(base + 2) };
        hdr.value[3] = { words.read(base + 3) };
        hdr.kv.op = KvOp_t.REPLY;
        hdr.kv.words = n;
        bit<16> grown = (bit<16>) n << 2;
        hdr.udp.length = hdr.udp.length + grown;
        hdr.ipv4.totalLen = hdr.ipv4.totalLen + grown;
        hdr.udp.checksum = 0;
    }

    apply {
        if (!hdr.kv.isValid()) {
            return;
        }
        cache.apply();
        if (hdr.kv.op == KvOp_t.PUT || hdr.kv.op == KvOp_t.DELETE) {
            if (meta.ref.cached) {
                mark_stale();
            }
            return;
        }
        if (hdr.kv.op == KvOp_t.REPLY) {
            if (meta.ref.cached && !meta.ref.fresh && hdr.kv.words <= 4) {
                refresh();
            }
            return;
        }
        if (hdr.kv.op != KvOp_t.GET) {
            return;
        }
        if (meta.ref.cached && meta.ref.fresh) {
            answer();
            // Short values: the cells past the value's length go unsent.
            if (hdr.kv.words < 4) { hdr.value[3].setInvalid(); }
            if (hdr.kv.words < 3) { hdr.value[2].setInvalid(); }
            if (hdr.kv.words < 2) { hdr.value[1].setInvalid(); }
            if (hdr.kv.words < 1) { hdr.value[0].setInvalid(); }
            swap(hdr.ethernet.srcAddr, hdr.ethernet.dstAddr);
            swap(hdr.ipv4.srcAddr, hdr.ipv4.dstAddr);
            swap(hdr.udp.srcPort, hdr.udp.dstPort);
            send_to_port(istd.input_port);
            exit;
        }
        row0.apply({ hdr.kv.key }, meta.sketch.row0);
        row1.apply({ hdr.ipv4.dstAddr, hdr.kv.key }, meta.sketch.row1);
        bit<16> estimate = min16(meta.sketch.row0, meta.sketch.row1);
        if (estimate == HOT_THRESHOLD) {
            hdr.hot.setValid();
            hdr.hot = (hot_tag_t) { estimate = estimate, reserved = 0 };
            send_to_port((PortId_t) (InterfaceIdUint_t) PNA_PORT_CPU);
        }
    }
}

control KvDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(KvParser(), KvControl(), KvDeparser()) main;
