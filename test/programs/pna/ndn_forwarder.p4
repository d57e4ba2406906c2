// A Named Data Networking forwarder on the PNA NIC, for NDN packets
// carried directly in Ethernet (EtherType 0x8624). The parser walks the
// TLVs of an Interest or a Data packet: the outer length in its one- or
// three-octet form, the Name, up to four name components into a stack
// (the rest of a longer name in one piece), and for an Interest its
// optional fields in their fixed order (CanBePrefix, MustBeFresh,
// ForwardingHint, Nonce, InterestLifetime, HopLimit). Each component adds
// its type, its length and its first four octets to a 192-bit name key,
// first component topmost, so that a longest-prefix match on the key is
// a match on whole leading components. Interests from the network may
// not name /localhost; they are policed per face, lose one hop, are
// refused when their nonce was seen for the name already (a dead-nonce
// list learnt on miss, whose expiry follows the Interest's lifetime), and
// leave a pending entry in a register table indexed by a hash of the
// name key: the first Interest for a name is forwarded by the FIB, later ones
// only add their face. A Data packet takes the pending entry's faces, one
// by its port and the others through the mirror session of that face
// set, and clears the entry; unsolicited Data is dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_NDN = 0x8624;
const bit<8>  LEN_16 = 0xfd;
const bit<32> DEFAULT_LIFETIME_MS = 4000;
#define MAX_COMPONENTS 4
#define PIT_CELLS 4096

typedef bit<192> NameKey_t;
typedef bit<5>   FaceId_t;
typedef bit<12>  PitIndex_t;

error { NotAName, NameOverrun, LongComponent }

enum bit<8> Tlv_t {
    INTEREST = 0x05, DATA = 0x06, NAME = 0x07, GENERIC = 0x08,
    NONCE = 0x0a, LIFETIME = 0x0c, MUST_BE_FRESH = 0x12, FORWARDING_HINT = 0x1e,
    CAN_BE_PREFIX = 0x21, HOP_LIMIT = 0x22
}

enum bit<8> Outcome_t {
    FORWARDED = 0, NOT_NDN = 1, UNKNOWN_FACE = 2, SCOPE = 3, POLICED = 4,
    HOPS_EXHAUSTED = 5, LOOPED = 6, AGGREGATED = 7, NO_ROUTE = 8,
    SATISFIED = 9, UNSOLICITED = 10, MALFORMED = 11, DUPLICATE = 12
}

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }

header tl8_t  { bit<8> type; bit<8> len; }
header tl16_t { bit<8> type; bit<8> marker; bit<16> len; }

header component_t {
    bit<8>       type;
    bit<8>       len;
    varbit<2000> value;
}

header name_rest_t { varbit<2000> value; }
header fwd_hint_t  { bit<8> type; bit<8> len; varbit<2000> value; }
header nonce_t     { bit<8> type; bit<8> len; bit<32> value; }
header lifetime_t  { bit<8> type; bit<8> len; bit<16> value; }
header hop_limit_t { bit<8> type; bit<8> len; bit<8> value; }

struct headers_t {
    ethernet_t                  eth;
    tl8_t                       packet8;
    tl16_t                      packet16;
    tl8_t                       name;
    component_t[MAX_COMPONENTS] comps;
    name_rest_t                 name_rest;
    tl8_t                       can_be_prefix;
    tl8_t                       must_be_fresh;
    fwd_hint_t                  fwd_hint;
    nonce_t                     nonce;
    lifetime_t                  lifetime;
    hop_limit_t                 hop_limit;
}

// What a dead-nonce entry keeps.
struct nonce_entry_t {
    FaceId_t first_face;
}

struct metadata_t {
    Tlv_t      kind;
    bit<8>     name_left;
    bit<8>     ncomp;
    bit<8>     key_shift;
    NameKey_t  name_key;
    FaceId_t   face;
    bit<1>     local_face;
    PortId_t   out_port;
    bit<32>    lifetime_ms;
    bit<32>    waiting;
    ExpireTimeProfileId_t nonce_profile;
    Outcome_t  outcome;
}

parser NdnParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        meta.key_shift = 144;
        transition select(hdr.eth.etherType, pkt.lookahead<bit<16>>()) {
            (ETHERTYPE_NDN, 0x0500 &&& 0xfe00): packet_type;
            default: accept;
        }
    }
    // Interest (5) or Data (6), with a short or a 16-bit length.
    state packet_type {
        transition select(pkt.lookahead<bit<16>>()[7:0]) {
            0 .. 0xfc: packet_short;
            LEN_16: packet_long;
            default: accept;
        }
    }
    state packet_short {
        pkt.extract(hdr.packet8);
        meta.kind = (Tlv_t)hdr.packet8.type;
        transition parse_name;
    }
    state packet_long {
        pkt.extract(hdr.packet16);
        meta.kind = (Tlv_t)hdr.packet16.type;
        transition parse_name;
    }
    state parse_name {
        pkt.extract(hdr.name);
        verify(hdr.name.type == Tlv_t.NAME, error.NotAName);
        verify(hdr.name.len < LEN_16, error.NameOverrun);
        meta.name_left = hdr.name.len;
        transition next_component;
    }
    state next_component {
        transition select(meta.name_left, meta.ncomp) {
            (0, _): after_name;
            (_, MAX_COMPONENTS): parse_name_rest;
            default: parse_component;
        }
    }
    state parse_component {
        bit<48> peek = pkt.lookahead<bit<48>>();
        bit<8> len = peek[39:32];
        verify(len < LEN_16, error.LongComponent);
        verify(len + 2 <= meta.name_left, error.NameOverrun);
        // The first four octets of the value, the ones past its end
        // masked off.
        bit<32> head = len >= 4 ? peek[31:0] : peek[31:0] & ~(32w0xffffffff >> (len << 3));
        meta.name_key = meta.name_key | ((NameKey_t)(peek[47:32] ++ head) << meta.key_shift);
        meta.key_shift = meta.key_shift - 48;
        pkt.extract(hdr.comps.next, (bit<32>)len * 8);
        meta.name_left = meta.name_left - len - 2;
        meta.ncomp = meta.ncomp + 1;
        transition next_component;
    }
    state parse_name_rest {
        pkt.extract(hdr.name_rest, (bit<32>)meta.name_left * 8);
        transition after_name;
    }
    state after_name {
        transition select(meta.kind) {
            Tlv_t.INTEREST: opt_can_be_prefix;
            default: accept;
        }
    }
    state opt_can_be_prefix {
        transition select(pkt.lookahead<bit<8>>()) {
            Tlv_t.CAN_BE_PREFIX: parse_can_be_prefix;
            default: opt_must_be_fresh;
        }
    }
    state parse_can_be_prefix {
        pkt.extract(hdr.can_be_prefix);
        transition opt_must_be_fresh;
    }
    state opt_must_be_fresh {
        transition select(pkt.lookahead<bit<8>>()) {
            Tlv_t.MUST_BE_FRESH: parse_must_be_fresh;
            default: opt_fwd_hint;
        }
    }
    state parse_must_be_fresh {
        pkt.extract(hdr.must_be_fresh);
        transition opt_fwd_hint;
    }
    state opt_fwd_hint {
        bit<16> tl = pkt.lookahead<bit<16>>();
        transition select(tl[15:8], tl[7:0]) {
            (Tlv_t.FORWARDING_HINT, 0 .. 0xfc): parse_fwd_hint;
            default: opt_nonce;
        }
    }
    state parse_fwd_hint {
        pkt.extract(hdr.fwd_hint, (bit<32>)pkt.lookahead<bit<16>>()[7:0] * 8);
        transition opt_nonce;
    }
    state opt_nonce {
        transition select(pkt.lookahead<bit<16>>()) {
            Tlv_t.NONCE ++ 8w4: parse_nonce;
            default: opt_lifetime;
        }
    }
    state parse_nonce {
        pkt.extract(hdr.nonce);
        transition opt_lifetime;
    }
    // Only the two-octet form of the lifetime is read.
    state opt_lifetime {
        transition select(pkt.lookahead<bit<16>>()) {
            Tlv_t.LIFETIME ++ 8w2: parse_lifetime;
            default: opt_hop_limit;
        }
    }
    state parse_lifetime {
        pkt.extract(hdr.lifetime);
        transition opt_hop_limit;
    }
    state opt_hop_limit {
        transition select(pkt.lookahead<bit<16>>()) {
            Tlv_t.HOP_LIMIT ++ 8w1: parse_hop_limit;
            default: accept;
        }
    }
    state parse_hop_limit {
        pkt.extract(hdr.hop_limit);
        transition accept;
    }
}

control NdnControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    // The pending Interest table: faces waiting per name hash, and when
    // the entry lapses (microseconds, low 32 bits of the clock).
    Register<bit<32>, PitIndex_t>(PIT_CELLS) pit_faces;
    Register<bit<32>, PitIndex_t>(PIT_CELLS) pit_expiry;
    Hash<PitIndex_t>(PNA_HashAlgorithm_t.CRC32) name_hash;
    Meter<FaceId_t>(32, PNA_MeterType_t.PACKETS) interest_rate;
    Counter<bit<64>, Outcome_t>(16, PNA_CounterType_t.PACKETS_AND_BYTES) outcomes;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) fib_traffic;

    action face(FaceId_t id, bit<1> local) {
        meta.face = id;
        meta.local_face = local;
    }
    action unknown_face() { meta.outcome = Outcome_t.UNKNOWN_FACE; }
    table faces {
        key = {
            istd.input_port : exact @name("port");
            hdr.eth.srcAddr : optional @name("neighbour");
        }
        actions = { face; unknown_face; }
        const default_action = unknown_face();
        size = 64;
    }

    // Scope control: /localhost stays on the node's own faces.
    action out_of_scope() { meta.outcome = Outcome_t.SCOPE; }
    table scopes {
        key = {
            meta.local_face          : exact @name("local");
            meta.name_key[191:144]   : ternary @name("first_component");
        }
        actions = { out_of_scope; NoAction; }
        const default_action = NoAction();
        const entries = {
            (0, 0x08096c6f6361 &&& 0xffffffffffff) : out_of_scope();
        }
        size = 16;
    }

    action to_face(PortId_t port, bit<48> own_mac, bit<48> next_mac) {
        fib_traffic.count();
        meta.out_port = port;
        hdr.eth.srcAddr = own_mac;
        hdr.eth.dstAddr = next_mac;
    }
    action no_route() {
        fib_traffic.count();
        meta.outcome = Outcome_t.NO_ROUTE;
    }
    table fib {
        key = { meta.name_key : lpm @name("name"); }
        actions = { to_face; no_route; }
        default_action = no_route();
        pna_direct_counter = fib_traffic;
        size = 16384;
    }

    // How long a nonce is remembered, from the Interest's lifetime (ms).
    action remember_for(ExpireTimeProfileId_t profile) { meta.nonce_profile = profile; }
    table nonce_profiles {
        key = { meta.lifetime_ms : range @name("lifetime_ms"); }
        actions = { remember_for; }
        const default_action = remember_for((ExpireTimeProfileId_t)4);
        const entries = {
            0 .. 1000 : remember_for((ExpireTimeProfileId_t)1);
            1001 .. 4000 : remember_for((ExpireTimeProfileId_t)2);
            4001 .. 16000 : remember_for((ExpireTimeProfileId_t)3);
        }
        size = 8;
    }

    // The same nonce again: a loop, or a retransmission on the first face.
    action seen_nonce(FaceId_t first_face) {
        meta.outcome = first_face == meta.face ? Outcome_t.DUPLICATE : Outcome_t.LOOPED;
    }
    action new_nonce() {
        nonce_entry_t entry = { first_face = meta.face };
        add_entry("seen_nonce", entry, meta.nonce_profile);
    }
    @noWarn("ignore-prop")
    table dead_nonces {
        key = {
            meta.name_key   : exact @name("name");
            hdr.nonce.value : exact @name("nonce");
        }
        actions = { @tableonly seen_nonce; @defaultonly new_nonce; }
        const default_action = new_nonce();
        add_on_miss = true;
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = 65536;
    }

    // Where the Data for a set of pending faces goes: one port, and a
    // mirror session for the rest of the set.
    action fan_out(PortId_t port, MirrorSessionId_t others) {
        send_to_port(port);
        mirror_packet((MirrorSlotId_t)0, others);
    }
    action single(PortId_t port) { send_to_port(port); }
    action no_faces() { meta.outcome = Outcome_t.UNSOLICITED; }
    table face_sets {
        key = { meta.waiting : exact @name("faces"); }
        actions = { fan_out; single; no_faces; }
        const default_action = no_faces();
        size = 1024;
    }

    apply {
        meta.outcome = Outcome_t.FORWARDED;
        if (!hdr.name.isValid()) {
            meta.outcome = Outcome_t.NOT_NDN;
        } else if (istd.parser_error != error.NoError) {
            meta.outcome = Outcome_t.MALFORMED;
        } else {
            faces.apply();
        }
        if (meta.outcome == Outcome_t.FORWARDED) {
            scopes.apply();
        }
        if (meta.outcome != Outcome_t.FORWARDED) {
            outcomes.count(meta.outcome);
            drop_packet();
            return;
        }

        PitIndex_t cell = name_hash.get_hash({ meta.name_key, meta.ncomp });
        bit<32> now = (bit<32>)(bit<64>)istd.timestamp;
        bit<32> waiting = pit_faces.read(cell);
        bit<32> expiry = pit_expiry.read(cell);
        bool pending = waiting != 0 && expiry - now < 0x80000000;
        bit<32> face_bit = 32w1 << meta.face;

        if (meta.kind == Tlv_t.DATA) {
            if (!pending) {
                outcomes.count(Outcome_t.UNSOLICITED);
                drop_packet();
                return;
            }
            meta.waiting = waiting;
            face_sets.apply();
            if (meta.outcome == Outcome_t.FORWARDED) {
                pit_faces.write(cell, 0);
                meta.outcome = Outcome_t.SATISFIED;
            } else {
                drop_packet();
            }
            outcomes.count(meta.outcome);
            return;
        }

        // An Interest.
        if (meta.local_face == 0 && interest_rate.execute(meta.face) == PNA_MeterColor_t.RED) {
            meta.outcome = Outcome_t.POLICED;
        } else if (hdr.hop_limit.isValid()) {
            if (hdr.hop_limit.value == 0) {
                meta.outcome = Outcome_t.HOPS_EXHAUSTED;
            } else {
                hdr.hop_limit.value = hdr.hop_limit.value - 1;
            }
        }
        meta.lifetime_ms = hdr.lifetime.isValid() ? (bit<32>)hdr.lifetime.value : DEFAULT_LIFETIME_MS;
        if (meta.outcome == Outcome_t.FORWARDED && hdr.nonce.isValid()) {
            nonce_profiles.apply();
            dead_nonces.apply();
        }
        if (meta.outcome == Outcome_t.FORWARDED) {
            if (pending) {
                // Another face asks for a name already on its way.
                pit_faces.write(cell, waiting | face_bit);
                meta.outcome = Outcome_t.AGGREGATED;
            } else {
                fib.apply();
            }
        }
        if (meta.outcome != Outcome_t.FORWARDED) {
            outcomes.count(meta.outcome);
            drop_packet();
            return;
        }
        pit_faces.write(cell, face_bit);
        pit_expiry.write(cell, now + meta.lifetime_ms * 1000);
        send_to_port(meta.out_port);
        outcomes.count(Outcome_t.FORWARDED);
    }
}

control NdnDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(NdnParser(), NdnControl(), NdnDeparser()) main;
