// A guard for IEC 61850 station-bus traffic on the PNA NIC of a protection
// relay. GOOSE and Sampled Values frames must come from a publisher the
// control plane lists (APPID, source and group address), within the APPID
// range of their kind. The BER-encoded GOOSE PDU is parsed as far as its
// state and sequence numbers: the PDU length in any of its three forms,
// the variable-length strings, and the numbers in whichever length the
// publisher chose. Per publisher, registers keep the last state and
// sequence numbers, so that a replayed or stale message is dropped and
// copied to the intrusion-detection session. Messages with the simulation
// bit are accepted only on ports in test mode, and each publisher's
// message rate is metered against bursts.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN  = 0x8100;
const bit<16> ETHERTYPE_GOOSE = 0x88B8;
const bit<16> ETHERTYPE_SV    = 0x88BA;
const bit<8>  TAG_GOOSE_PDU = 0x61;
const bit<8>  TAG_GOCB_REF  = 0x80;
const bit<8>  TAG_TAL       = 0x81;
const bit<8>  TAG_DATSET    = 0x82;
const bit<8>  TAG_GOID      = 0x83;
const bit<8>  TAG_TIME      = 0x84;
const bit<8>  TAG_STNUM     = 0x85;
const bit<8>  TAG_SQNUM     = 0x86;
const MirrorSessionId_t IDS_SESSION = (MirrorSessionId_t)7;

typedef bit<8> Publisher_t;

error { BerTag, BerLength }

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> etherType;
}

// The common header of GOOSE and Sampled Values.
header iec_t {
    bit<16> appId;
    bit<16> length;
    bit<1>  simulation;
    bit<15> reserved1;
    bit<16> reserved2;
}

header ber_len1_t { bit<8> tag; bit<8> len; }
header ber_len2_t { bit<8> tag; bit<8> form; bit<8> len; }
header ber_len3_t { bit<8> tag; bit<8> form; bit<16> len; }

// The PDU's length in short form, or long form with one or two octets.
header_union pdu_len_u {
    ber_len1_t short;
    ber_len2_t long1;
    ber_len3_t long2;
}

header ber_string_t {
    bit<8>      tag;
    bit<8>      len;
    varbit<1016> value;
}

header ber_fixed_t {
    bit<8>  tag;
    bit<8>  len;
    bit<64> value;
}

header ber_u8_t  { bit<8> tag; bit<8> len; bit<8>  value; }
header ber_u16_t { bit<8> tag; bit<8> len; bit<16> value; }
header ber_u24_t { bit<8> tag; bit<8> len; bit<24> value; }
header ber_u32_t { bit<8> tag; bit<8> len; bit<32> value; }
header ber_u40_t { bit<8> tag; bit<8> len; bit<40> value; }

// An unsigned BER INTEGER in its minimal length; five octets hold a 32-bit
// value whose top bit is set, after a leading zero octet.
header_union ber_uint_u {
    ber_u8_t  b1;
    ber_u16_t b2;
    ber_u24_t b3;
    ber_u32_t b4;
    ber_u40_t b5;
}

struct headers_t {
    ethernet_t   eth;
    vlan_t       vlan;
    iec_t        iec;
    pdu_len_u    pdu;
    ber_string_t gocb_ref;
    ber_uint_u   tal;
    ber_string_t dat_set;
    ber_string_t go_id;
    ber_fixed_t  time;
    ber_uint_u   st_num;
    ber_uint_u   sq_num;
}

enum bit<8> Verdict_t {
    PASS        = 0,
    UNKNOWN_PUB = 1,
    BAD_APPID   = 2,
    SIMULATED   = 3,
    STALE       = 4,
    REPLAY      = 5,
    BURST       = 6
}

struct metadata_t {
    bit<8>           test_mode;
    Publisher_t      publisher;
    Verdict_t        verdict;
    PNA_MeterColor_t colour;
}

// A tagged, length-prefixed string whose tag must be the one expected.
parser BerString(packet_in pkt, out ber_string_t s, in bit<8> tag) {
    state start {
        bit<16> peek = pkt.lookahead<bit<16>>();
        verify(peek[15:8] == tag, error.BerTag);
        verify(peek[7:7] == 0, error.BerLength);
        pkt.extract(s, (bit<32>)peek[7:0] * 8);
        transition accept;
    }
}

// An unsigned INTEGER of one to five value octets.
parser BerUint(packet_in pkt, out ber_uint_u u, in bit<8> tag) {
    state start {
        bit<16> peek = pkt.lookahead<bit<16>>();
        verify(peek[15:8] == tag, error.BerTag);
        transition select(peek[7:0]) {
            1: one;
            2: two;
            3: three;
            4: four;
            5: five;
            default: bad_length;
        }
    }
    state one   { pkt.extract(u.b1); transition accept; }
    state two   { pkt.extract(u.b2); transition accept; }
    state three { pkt.extract(u.b3); transition accept; }
    state four  { pkt.extract(u.b4); transition accept; }
    state five  { pkt.extract(u.b5); transition accept; }
    state bad_length {
        verify(false, error.BerLength);
        transition accept;
    }
}

parser GooseParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    BerString() gocb_ref;
    BerString() dat_set;
    BerString() go_id;
    BerUint() tal;
    BerUint() st_num;
    BerUint() sq_num;

    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_GOOSE: parse_goose;
            ETHERTYPE_SV: parse_sv;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_GOOSE: parse_goose;
            ETHERTYPE_SV: parse_sv;
            default: accept;
        }
    }
    state parse_sv {
        pkt.extract(hdr.iec);
        transition accept;
    }
    state parse_goose {
        pkt.extract(hdr.iec);
        bit<16> peek = pkt.lookahead<bit<16>>();
        verify(peek[15:8] == TAG_GOOSE_PDU, error.BerTag);
        transition select(peek[7:0]) {
            0x00 .. 0x7f: pdu_short;
            0x81: pdu_long1;
            0x82: pdu_long2;
            default: pdu_bad_length;
        }
    }
    state pdu_short { pkt.extract(hdr.pdu.short); transition parse_fields; }
    state pdu_long1 { pkt.extract(hdr.pdu.long1); transition parse_fields; }
    state pdu_long2 { pkt.extract(hdr.pdu.long2); transition parse_fields; }
    state pdu_bad_length {
        verify(false, error.BerLength);
        transition accept;
    }
    state parse_fields {
        gocb_ref.apply(pkt, hdr.gocb_ref, TAG_GOCB_REF);
        tal.apply(pkt, hdr.tal, TAG_TAL);
        dat_set.apply(pkt, hdr.dat_set, TAG_DATSET);
        transition select(pkt.lookahead<bit<8>>()) {
            TAG_GOID: parse_go_id;
            default: parse_time;
        }
    }
    state parse_go_id {
        go_id.apply(pkt, hdr.go_id, TAG_GOID);
        transition parse_time;
    }
    state parse_time {
        pkt.extract(hdr.time);
        verify(hdr.time.tag == TAG_TIME && hdr.time.len == 8, error.BerLength);
        st_num.apply(pkt, hdr.st_num, TAG_STNUM);
        sq_num.apply(pkt, hdr.sq_num, TAG_SQNUM);
        transition accept;
    }
}

// The value of an unsigned BER INTEGER, whichever length it came in.
bit<32> ber_value(in ber_uint_u u) {
    if (u.b1.isValid()) { return (bit<32>)u.b1.value; }
    if (u.b2.isValid()) { return (bit<32>)u.b2.value; }
    if (u.b3.isValid()) { return (bit<32>)u.b3.value; }
    if (u.b4.isValid()) { return u.b4.value; }
    if (u.b5.isValid()) { return u.b5.value[31:0]; }
    return 0;
}

// Checks a publisher's state and sequence numbers against the last ones.
// A new state starts again at sequence number 0; a state number that
// wrapped round to 1 counts as new.
control SequenceGuard(in Publisher_t pub, in bit<32> st, in bit<32> sq,
                      inout Verdict_t verdict) {
    Register<bit<32>, Publisher_t>(256) last_st;
    Register<bit<32>, Publisher_t>(256) last_sq;

    apply {
        bit<32> old_st = last_st.read(pub);
        bit<32> old_sq = last_sq.read(pub);
        if (st == old_st) {
            if (sq <= old_sq && old_sq != 0xffffffff) {
                verdict = Verdict_t.STALE;
            }
        } else if (st < old_st && st != 1) {
            verdict = Verdict_t.REPLAY;
        }
        if (verdict == Verdict_t.PASS) {
            last_st.write(pub, st);
            last_sq.write(pub, sq);
        }
    }
}

control GooseControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    SequenceGuard() sequence;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) pub_traffic;
    DirectMeter(PNA_MeterType_t.PACKETS) pub_rate;
    Counter<bit<32>, Verdict_t>(8, PNA_CounterType_t.PACKETS) verdicts;

    action port_mode(bit<8> test_mode, PortId_t relay) {
        meta.test_mode = test_mode;
        send_to_port(relay);
    }
    table ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { port_mode; }
        default_action = port_mode(0, (PortId_t)0);
        size = 16;
    }

    // GOOSE APPIDs lie below 0x4000 and Sampled Values ones from 0x4000
    // to 0x7fff; the remaining ranges are reserved.
    action appid_ok() {}
    action appid_bad() { meta.verdict = Verdict_t.BAD_APPID; }
    table appid_ranges {
        key = {
            hdr.eth.etherType : ternary @name("ethertype");
            hdr.vlan.etherType : ternary @name("vlan_ethertype");
            hdr.iec.appId     : range @name("appid");
        }
        actions = { appid_ok; appid_bad; }
        const default_action = appid_bad();
        const entries = {
            (ETHERTYPE_GOOSE, _, 0x0000 .. 0x3fff) : appid_ok();
            (ETHERTYPE_VLAN, ETHERTYPE_GOOSE, 0x0000 .. 0x3fff) : appid_ok();
            (ETHERTYPE_SV, _, 0x4000 .. 0x7fff) : appid_ok();
            (ETHERTYPE_VLAN, ETHERTYPE_SV, 0x4000 .. 0x7fff) : appid_ok();
        }
        size = 8;
    }

    action publisher(Publisher_t id) {
        pub_traffic.count();
        meta.publisher = id;
        meta.colour = pub_rate.execute();
    }
    action unknown_publisher() {
        pub_traffic.count();
        meta.verdict = Verdict_t.UNKNOWN_PUB;
    }
    table publishers {
        key = {
            hdr.iec.appId   : exact @name("appid");
            hdr.eth.srcAddr : exact @name("source");
            hdr.eth.dstAddr : ternary @name("group");
        }
        actions = { publisher; unknown_publisher; }
        const default_action = unknown_publisher();
        pna_direct_counter = pub_traffic;
        pna_direct_meter = pub_rate;
        size = 512;
    }

    apply {
        meta.verdict = Verdict_t.PASS;
        ports.apply();
        if (!hdr.iec.isValid()) {
            // Other station-bus traffic is no business of this guard.
            return;
        }
        appid_ranges.apply();
        if (meta.verdict == Verdict_t.PASS) {
            switch (publishers.apply().action_run) {
                publisher: {
                    if (hdr.iec.simulation == 1 && meta.test_mode == 0) {
                        meta.verdict = Verdict_t.SIMULATED;
                    } else if (meta.colour == PNA_MeterColor_t.RED) {
                        meta.verdict = Verdict_t.BURST;
                    } else if (hdr.st_num.b1.isValid() || hdr.st_num.b2.isValid() ||
                               hdr.st_num.b3.isValid() || hdr.st_num.b4.isValid() ||
                               hdr.st_num.b5.isValid()) {
                        sequence.apply(meta.publisher, ber_value(hdr.st_num),
                                       ber_value(hdr.sq_num), meta.verdict);
                    }
                }
                unknown_publisher: {}
            }
        }
        verdicts.count(meta.verdict);
        if (meta.verdict == Verdict_t.STALE || meta.verdict == Verdict_t.REPLAY) {
            mirror_packet((MirrorSlotId_t)0, IDS_SESSION);
        }
        if (meta.verdict != Verdict_t.PASS) {
            drop_packet();
        }
    }
}

control GooseDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.iec);
        pkt.emit(hdr.pdu);
        pkt.emit(hdr.gocb_ref);
        pkt.emit(hdr.tal);
        pkt.emit(hdr.dat_set);
        pkt.emit(hdr.go_id);
        pkt.emit(hdr.time);
        pkt.emit(hdr.st_num);
        pkt.emit(hdr.sq_num);
    }
}

PNA_NIC(GooseParser(), GooseControl(), GooseDeparser()) main;
