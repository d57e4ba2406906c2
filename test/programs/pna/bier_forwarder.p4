// A BIER forwarding router on the PNA NIC. Multicast packets carry, after
// Ethernet (directly, or under an MPLS label that names the forwarding
// table), a bit-string with one bit per egress router of the domain. The
// bit-string is parsed into a stack of 32-bit words whose depth follows the
// header's length code. The NIC serves the lowest set bit: a forwarding
// table keyed on that bit's position names the neighbour and the mask of
// all the routers reached through it. The copy to that neighbour keeps only
// the masked bits; a copy with the other bits goes back to the replication
// engine, which feeds it in again until no bit is left. Packets for this
// router itself (its own bit) go to the host with the bit cleared.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_MPLS = 0x8847;
const bit<16> ETHERTYPE_BIER = 0xab37;
const bit<4>  BIER_NIBBLE = 5;
const bit<4>  BIER_VERSION = 0;

#define MAX_WORDS 8
typedef bit<32> Word_t;
typedef bit<8>  BitPos_t;

const PortId_t HOST_PORT = (PortId_t) 32w0;
const MirrorSlotId_t REPLICA_SLOT = (MirrorSlotId_t) 2;
const MirrorSessionId_t REPLICA_SESSION = (MirrorSessionId_t) 9;

error {
    BadBierNibble,
    BadBitStringLength
}

enum bit<2> Outcome_t {
    FORWARDED = 0,
    LOCAL     = 1,
    EXPIRED   = 2,
    EMPTY     = 3
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header mpls_t {
    bit<20> label;
    bit<3>  tc;
    bit<1>  bos;
    bit<8>  ttl;
}

header bier_t {
    bit<4>  nibble;
    bit<4>  ver;
    bit<4>  bsl;
    bit<20> entropy;
    bit<2>  oam;
    bit<2>  rsv;
    bit<6>  dscp;
    bit<6>  proto;
    bit<16> bfirId;
}

// Over Ethernet the forwarding-table id and a TTL come in front.
header bier_eth_t {
    bit<20> biftId;
    bit<3>  tc;
    bit<1>  s;
    bit<8>  ttl;
}

header bier_word_t {
    Word_t bits;
}

struct headers_t {
    ethernet_t             ethernet;
    mpls_t                 mpls;
    bier_eth_t             bier_eth;
    bier_t                 bier;
    bier_word_t[MAX_WORDS] words;
}

struct metadata_t {
    bit<20>   bift;
    bit<4>    nwords;
    bit<4>    left;
    bit<3>    word;
    bit<5>    bitIndex;
    bool      found;
    BitPos_t  position;
    Outcome_t outcome;
}

// The number of words a length code stands for (64 << (bsl - 1) bits).
bit<4> words_of(in bit<4> bsl) {
    if (bsl == 1) {
        return 2;
    } else if (bsl == 2) {
        return 4;
    }
    return 8;
}

parser BierWords(packet_in pkt, inout headers_t hdr, inout metadata_t meta) {
    state start {
        pkt.extract(hdr.bier);
        verify(hdr.bier.nibble == BIER_NIBBLE && hdr.bier.ver == BIER_VERSION,
               error.BadBierNibble);
        verify(hdr.bier.bsl >= 1 && hdr.bier.bsl <= 3, error.BadBitStringLength);
        meta.nwords = words_of(hdr.bier.bsl);
        meta.left = meta.nwords;
        transition next_word;
    }
    state next_word {
        pkt.extract(hdr.words.next);
        meta.left = meta.left - 1;
        transition select(meta.left) {
            0: accept;
            default: next_word;
        }
    }
}

parser BierParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    BierWords() words;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_MPLS: parse_mpls;
            ETHERTYPE_BIER: parse_bier_eth;
            default: accept;
        }
    }
    state parse_mpls {
        pkt.extract(hdr.mpls);
        meta.bift = hdr.mpls.label;
        // Only a bottom label with the BIER nibble behind it is ours.
        transition select(hdr.mpls.bos, pkt.lookahead<bit<4>>()) {
            (1, BIER_NIBBLE): parse_words;
            default: accept;
        }
    }
    state parse_bier_eth {
        pkt.extract(hdr.bier_eth);
        meta.bift = hdr.bier_eth.biftId;
        transition parse_words;
    }
    state parse_words {
        words.apply(pkt, hdr, meta);
        transition accept;
    }
}

bool has_bits(in bier_word_t w) {
    return w.isValid() && w.bits != 0;
}

// The word that holds the lowest set position: the bit-string is
// right-aligned, so the last word parsed holds positions 1 to 32.
control FirstWord(in bier_word_t[MAX_WORDS] w, out bit<3> word, out bool found) {
    apply {
        found = true;
        if (has_bits(w[7])) {
            word = 7;
        } else if (has_bits(w[6])) {
            word = 6;
        } else if (has_bits(w[5])) {
            word = 5;
        } else if (has_bits(w[4])) {
            word = 4;
        } else if (has_bits(w[3])) {
            word = 3;
        } else if (has_bits(w[2])) {
            word = 2;
        } else if (has_bits(w[1])) {
            word = 1;
        } else {
            word = 0;
            found = has_bits(w[0]);
        }
    }
}

#define LOWEST(n) (32w1 << n) &&& (32w0xffffffff >> (31 - n)) : lowest(n)

control BierControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    FirstWord() first_word;
    Counter<bit<64>, Outcome_t>(4, PNA_CounterType_t.PACKETS_AND_BYTES) outcomes;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) bift_hits;
    Word_t cur;

    action lowest(bit<5> b) {
        meta.bitIndex = b;
    }
    table lowest_bit {
        key = { cur : ternary @name("word"); }
        actions = { lowest; }
        const default_action = lowest(0);
        const entries = {
            LOWEST(0);  LOWEST(1);  LOWEST(2);  LOWEST(3);
            LOWEST(4);  LOWEST(5);  LOWEST(6);  LOWEST(7);
            LOWEST(8);  LOWEST(9);  LOWEST(10); LOWEST(11);
            LOWEST(12); LOWEST(13); LOWEST(14); LOWEST(15);
            LOWEST(16); LOWEST(17); LOWEST(18); LOWEST(19);
            LOWEST(20); LOWEST(21); LOWEST(22); LOWEST(23);
            LOWEST(24); LOWEST(25); LOWEST(26); LOWEST(27);
            LOWEST(28); LOWEST(29); LOWEST(30); LOWEST(31);
        }
    }

    // Keeps in the bit-string only the routers the mask names.
    action keep(in bit<256> fbm) {
        hdr.words[0].bits = hdr.words[0].bits & fbm[255:224];
        hdr.words[1].bits = hdr.words[1].bits & fbm[223:192];
        hdr.words[2].bits = hdr.words[2].bits & fbm[191:160];
        hdr.words[3].bits = hdr.words[3].bits & fbm[159:128];
        hdr.words[4].bits = hdr.words[4].bits & fbm[127:96];
        hdr.words[5].bits = hdr.words[5].bits & fbm[95:64];
        hdr.words[6].bits = hdr.words[6].bits & fbm[63:32];
        hdr.words[7].bits = hdr.words[7].bits & fbm[31:0];
    }

    action to_neighbour(bit<256> fbm, bit<48> nbr_mac, bit<48> my_mac,
                        PortId_t port) {
        bift_hits.count();
        // The replica engine gets the untouched string and clears the
        // served bits itself, from the same entry.
        mirror_packet(REPLICA_SLOT, REPLICA_SESSION);
        keep(fbm);
        hdr.ethernet.dstAddr = nbr_mac;
        hdr.ethernet.srcAddr = my_mac;
        send_to_port(port);
        meta.outcome = Outcome_t.FORWARDED;
    }
    action local_delivery() {
        bift_hits.count();
        hdr.words[meta.word].bits = hdr.words[meta.word].bits & ~((Word_t)1 << meta.bitIndex);
        send_to_port(HOST_PORT);
        meta.outcome = Outcome_t.LOCAL;
    }
    action unknown_position() {
        bift_hits.count();
        meta.outcome = Outcome_t.EMPTY;
        drop_packet();
    }
    table bift {
        key = {
            meta.bift     : exact @name("bift_id");
            meta.position : exact @name("bit_position");
        }
        actions = { to_neighbour; local_delivery; unknown_position; }
        const default_action = unknown_position();
        pna_direct_counter = bift_hits;
        size = 4096;
    }

    action l2_forward(PortId_t port) {
        send_to_port(port);
    }
    table l2 {
        key = { hdr.ethernet.dstAddr : exact @name("dmac"); }
        actions = { l2_forward; NoAction; }
        default_action = NoAction();
        size = 1024;
    }

    apply {
        if (!hdr.bier.isValid()) {
            l2.apply();
            return;
        }
        if (istd.parser_error != error.NoError) {
            drop_packet();
            return;
        }
        // A TTL of one or less has run out: such a copy is not served.
        bit<8> ttl = hdr.mpls.isValid() ? hdr.mpls.ttl : hdr.bier_eth.ttl;
        if (ttl <= 1) {
            meta.outcome = Outcome_t.EXPIRED;
            outcomes.count(meta.outcome);
            drop_packet();
            return;
        }
        hdr.mpls.ttl = hdr.mpls.ttl - 1;
        hdr.bier_eth.ttl = hdr.bier_eth.ttl - 1;

        first_word.apply(hdr.words, meta.word, meta.found);
        if (!meta.found) {
            meta.outcome = Outcome_t.EMPTY;
            outcomes.count(meta.outcome);
            drop_packet();
            return;
        }
        cur = hdr.words[meta.word].bits;
        lowest_bit.apply();
        // Positions count from 1 at the right end of the last word.
        bit<8> from_right = (bit<8>)(meta.nwords - 1 - (bit<4>)meta.word);
        meta.position = (from_right << 5) + (bit<8>)meta.bitIndex + 1;
        bift.apply();
        outcomes.count(meta.outcome);
    }
}

control BierDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.mpls);
        pkt.emit(hdr.bier_eth);
        pkt.emit(hdr.bier);
        pkt.emit(hdr.words);
    }
}

PNA_NIC(BierParser(), BierControl(), BierDeparser()) main;
