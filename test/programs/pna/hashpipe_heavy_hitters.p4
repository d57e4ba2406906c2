// Heavy-hitter detection with HashPipe on the PNA NIC: a pipeline of three
// stages of (source address, packet count) slots, each stage indexed by its
// own salted hash. The first stage always takes the packet's source: a
// match counts it, a miss evicts the slot's flow, which travels on; each
// later stage adds the travelling count to a matching slot, fills an empty
// one, or keeps the larger of the two flows and sends the smaller on. When
// the packet's own flow reaches the report threshold in the first stage, a
// copy goes to the collector through a mirror slot. Traffic is forwarded by
// a small port map whatever the sketch does.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<32> SLOTS = 1024;
const bit<32> REPORT_AT = 3;
const MirrorSlotId_t REPORT_SLOT = (MirrorSlotId_t) 8w1;
const MirrorSessionId_t REPORT_SESSION = (MirrorSessionId_t) 16w9;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> protocol;
    bit<16> csum; bit<32> src; bit<32> dst;
}

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
}

// The flow a stage hands to the next one; count 0 is no flow.
struct carry_t {
    bit<32> key;
    bit<32> count;
}

struct metadata_t {
    carry_t carry;
    bit<32> own_count;
}

parser HpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 { pkt.extract(hdr.ipv4); transition accept; }
}

bit<10> slot_of(in bit<32> h) {
    return h[9:0];
}

// The first stage: the packet's flow always wins its slot.
control FirstStage(in bit<32> key, out carry_t evicted, out bit<32> own)(bit<16> salt) {
    Register<bit<32>, bit<10>>(SLOTS) keys;
    Register<bit<32>, bit<10>>(SLOTS) counts;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) h;
    apply {
        bit<10> i = slot_of(h.get_hash({salt, key}));
        bit<32> k = keys.read(i);
        bit<32> c = counts.read(i);
        evicted = { 0, 0 };
        if (k == key && c != 0) {
            own = c + 1;
        } else {
            evicted = { k, c };
            keys.write(i, key);
            own = 1;
        }
        counts.write(i, own);
    }
}

// A later stage: the larger flow stays.
control LaterStage(inout carry_t carry)(bit<16> salt) {
    Register<bit<32>, bit<10>>(SLOTS) keys;
    Register<bit<32>, bit<10>>(SLOTS) counts;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) h;
    apply {
        if (carry.count != 0) {
            bit<10> i = slot_of(h.get_hash({salt, carry.key}));
            bit<32> k = keys.read(i);
            bit<32> c = counts.read(i);
            if (c == 0 || k == carry.key) {
                keys.write(i, carry.key);
                counts.write(i, c + carry.count);
                carry.count = 0;
            } else if (carry.count > c) {
                keys.write(i, carry.key);
                counts.write(i, carry.count);
                carry = { k, c };
            }
        }
    }
}

control HpControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    FirstStage(16w0x5a5a) stage1;
    LaterStage(16w0x1234) stage2;
    LaterStage(16w0x7777) stage3;
    Counter<bit<32>, bit<1>>(2, PNA_CounterType_t.PACKETS) lost;

    action fwd(PortId_t p) { send_to_port(p); }
    action drop() { drop_packet(); }
    table port_map {
        key = { istd.input_port: exact; }
        actions = { fwd; drop; }
        const default_action = drop();
        const entries = {
            (PortId_t) 32w0: fwd((PortId_t) 32w1);
            (PortId_t) 32w1: fwd((PortId_t) 32w0);
        }
    }

    apply {
        port_map.apply();
        if (!hdr.ipv4.isValid()) {
            return;
        }
        stage1.apply(hdr.ipv4.src, meta.carry, meta.own_count);
        stage2.apply(meta.carry);
        stage3.apply(meta.carry);
        if (meta.carry.count != 0) {
            // A flow fell off the end of the pipe.
            lost.count(0);
        }
        if (meta.own_count == REPORT_AT) {
            mirror_packet(REPORT_SLOT, REPORT_SESSION);
        }
    }
}

control HpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(HpParser(), HpControl(), HpDeparser()) main;
