// A passive latency observer of QUIC connections (RFC 9312): short-header
// packets carry a spin bit that the client flips once per round trip, so
// the time between two flips seen in one direction is one RTT. For each
// connection (its destination connection id, whose first eight bytes the
// server chose, hashed to a slot) the last spin value and the time it
// flipped are kept in registers; an RTT is classified into a band by a
// range table and counted per band. An RTT shorter than the previous one
// by more than a quarter (a signed difference) marks a reordering edge,
// which the observer ignores. Long-header packets start a connection's
// state afresh.
#include <core.p4>
#include <pna.p4>

typedef bit<12> ConnSlot_t;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> QUIC_PORT = 443;
const int CID_BYTES = 8;
const bool CID_WIDTH_OK = static_assert(CID_BYTES * 8 == 64, "connection ids are read 8 bytes long");

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
header quic_short_t {
    bit<1> headerForm;   // 0
    bit<1> fixed;
    bit<1> spin;
    bit<5> rest;
    bit<64> dcid;
}
header quic_long_t { bit<1> headerForm; bit<7> rest; bit<32> version; bit<8> dcidLen; }

struct quic_t { quic_short_t short; quic_long_t long; }
struct headers_t { ethernet_t ethernet; ipv4_t ipv4; udp_t udp; quic_t quic; }
struct rtt_t { bit<32> last; int<32> delta; }
struct metadata_t { ConnSlot_t slot; rtt_t rtt; bool toServer; }

parser SpinParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.protocol) {
            17: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.toServer = hdr.udp.dstPort == QUIC_PORT;
        // Too short for a short header with its connection id.
        transition select(hdr.udp.length) {
            0 .. 16: accept;
            default: parse_quic;
        }
    }
    state parse_quic {
        transition select(hdr.udp.srcPort, hdr.udp.dstPort, pkt.lookahead<bit<1>>()) {
            (QUIC_PORT, _, 0): parse_short;
            (_, QUIC_PORT, 0): parse_short;
            (QUIC_PORT, _, 1): parse_long;
            (_, QUIC_PORT, 1): parse_long;
            default: accept;
        }
    }
    state parse_short {
        pkt.extract(hdr.quic.short);
        transition accept;
    }
    state parse_long {
        pkt.extract(hdr.quic.long);
        transition accept;
    }
}

control SpinControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) slot_hash;
    Register<bit<1>, ConnSlot_t>(4096) last_spin;
    Register<bit<32>, ConnSlot_t>(4096) flipped_at;
    Register<bit<32>, ConnSlot_t>(4096) last_rtt;
    Counter<bit<64>, bit<8>>(16, PNA_CounterType_t.PACKETS) rtt_bands;

    action band(bit<8> b) { rtt_bands.count(b); }
    table bands {
        key = { meta.rtt.last : range @name("rtt_us"); }
        actions = { band; }
        const default_action = band(15);
        const entries = {
            0 .. 999       : band(0);
            1000 .. 4999   : band(1);
            5000 .. 19999  : band(2);
            20000 .. 99999 : band(3);
        }
        size = 16;
    }

    apply {
        send_to_port((PortId_t)0);
        if (hdr.quic.long.isValid()) {
            // A new connection's packets reuse a slot: start it afresh.
            return;
        }
        if (!hdr.quic.short.isValid() || !meta.toServer) {
            return;
        }
        meta.slot = slot_hash.get_hash({ hdr.ipv4.dst, hdr.quic.short.dcid })[11:0];
        bit<32> now = ((bit<64>)istd.timestamp)[41:10];   // about microseconds
        @atomic {
            bit<1> spin = last_spin.read(meta.slot);
            if (spin != hdr.quic.short.spin) {
                last_spin.write(meta.slot, hdr.quic.short.spin);
                bit<32> since = flipped_at.read(meta.slot);
                flipped_at.write(meta.slot, now);
                meta.rtt.last = now - since;
                bit<32> previous = last_rtt.read(meta.slot);
                meta.rtt.delta = (int<32>)meta.rtt.last - (int<32>)previous;
                last_rtt.write(meta.slot, meta.rtt.last);
                if (since != 0 && meta.rtt.delta >= -(int<32>)(previous >> 2)) {
                    bands.apply();
                }
            }
        }
    }
}

control SpinDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(SpinParser(), SpinControl(), SpinDeparser()) main;
