// Watches IPTV channels on the NIC of a headend's distribution host. Each
// channel is a multicast UDP stream of MPEG transport stream packets (188
// octets, seven to a datagram), sent bare or behind an RTP header. The
// parser walks the datagram's TS packets, each one a header whose 4-octet
// prefix is read and whose 184-octet body is carried through untouched,
// and checks the sync octet of each one.
//
// For every TS packet of a watched channel the monitor compares the
// continuity counter with the last one of the same PID (kept in a
// register indexed by channel and PID): a packet with payload must carry
// the next counter, or repeat the last one once. Counter jumps and packets
// that the sender marked with the transport error indicator are added up
// per channel in registers the operator's probe reads. A datagram whose
// walk lost sync is counted too, and is sent to the analyser vport
// instead of the subscribers. Watched channels go out of the port of
// their distribution tree, with a class per channel tier.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<8>  TS_SYNC = 0x47;
const bit<13> NULL_PID = 0x1fff;
const bit<16> TS_PACKET = 188;

typedef bit<3>  Channel_t;
typedef bit<16> PidCell_t;          // channel ++ PID

const PortId_t UPLINK = (PortId_t) 32w0;
const PortId_t HOST_VPORT = (PortId_t) 32w0x100;
const PortId_t ANALYSER_VPORT = (PortId_t) 32w0x1fa;

error { LostSync }

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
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

header rtp_t {
    bit<2>  version;
    bit<1>  padding;
    bit<1>  extension;
    bit<4>  csrcCount;
    bit<1>  marker;
    bit<7>  payloadType;
    bit<16> sequence;
    bit<32> timestamp;
    bit<32> ssrc;
}

header ts_t {
    bit<8>  sync;
    bit<1>  tei;             // transport error indicator
    bit<1>  pusi;
    bit<1>  priority;
    bit<13> pid;
    bit<2>  scrambling;
    bit<2>  adaptation;      // 01 payload only, 10 adaptation only, 11 both
    bit<4>  continuity;
    bit<1472> body;          // adaptation field and payload, kept whole
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    rtp_t      rtp;
    ts_t[7]    ts;
}

struct metadata_t {
    bit<16>   remaining;
    Channel_t channel;
    bit<8>    ccErrors;
    bit<8>    teiErrors;
    bit<6>    origDscp;
}

parser TsParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        meta.origDscp = hdr.ipv4.dscp;
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.remaining = hdr.udp.length - 8;
        // Bare TS starts with the sync octet; RTP with version 2 and, for
        // TS over RTP, neither CSRCs nor an extension.
        transition select(pkt.lookahead<bit<8>>()) {
            TS_SYNC: walk_ts;
            0x80: parse_rtp;
            default: accept;
        }
    }
    state parse_rtp {
        pkt.extract(hdr.rtp);
        meta.remaining = meta.remaining - 12;
        transition walk_ts;
    }
    state walk_ts {
        transition select(meta.remaining) {
            0 .. 187: accept;
            default: parse_ts;
        }
    }
    state parse_ts {
        pkt.extract(hdr.ts.next);
        verify(hdr.ts.last.sync == TS_SYNC, error.LostSync);
        meta.remaining = meta.remaining - TS_PACKET;
        transition walk_ts;
    }
}

// The checks of one TS packet; the counter state is shared by all seven.
control TsCheck(in ts_t ts, in Channel_t channel, inout bit<8> cc_errors,
                inout bit<8> tei_errors)(Register<bit<5>, PidCell_t> last_counter) {
    apply {
        if (!ts.isValid() || ts.pid == NULL_PID) {
            return;
        }
        if (ts.tei == 1) {
            tei_errors = tei_errors |+| 1;
            return;
        }
        PidCell_t cell = channel ++ ts.pid;
        bit<5> last = last_counter.read(cell);
        bool seen = last[4:4] == 1;
        if (ts.adaptation[0:0] == 0) {
            // No payload: the counter does not move.
            return;
        }
        if (seen && ts.continuity != last[3:0] + 1 && ts.continuity != last[3:0]) {
            cc_errors = cc_errors |+| 1;
        }
        last_counter.write(cell, 1w1 ++ ts.continuity);
    }
}

control TsControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Register<bit<5>, PidCell_t>(65536) last_counter;
    Register<bit<32>, Channel_t>(8) continuity_errors;
    Register<bit<32>, Channel_t>(8) transport_errors;
    Register<bit<32>, Channel_t>(8) sync_losses;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) channel_traffic;

    TsCheck(last_counter) check0;
    TsCheck(last_counter) check1;
    TsCheck(last_counter) check2;
    TsCheck(last_counter) check3;
    TsCheck(last_counter) check4;
    TsCheck(last_counter) check5;
    TsCheck(last_counter) check6;

    // --- Watched channels --------------------------------------------------
    action watch(Channel_t channel) {
        channel_traffic.count();
        meta.channel = channel;
    }
    action not_watched() {
        channel_traffic.count();
    }
    table channels {
        key = {
            hdr.ipv4.dstAddr : exact @name("group");
            hdr.udp.dstPort  : exact @name("port");
        }
        actions = { watch; not_watched; }
        const default_action = not_watched();
        pna_direct_counter = channel_traffic;
        size = 8;
    }

    // --- Distribution ------------------------------------------------------
    action distribute(PortId_t tree, bit<6> dscp) {
        hdr.ipv4.dscp = dscp;
        send_to_port(tree);
    }
    action to_host() {
        send_to_port(HOST_VPORT);
    }
    table distribution {
        key = { meta.channel : exact @name("channel"); }
        actions = { distribute; to_host; }
        const default_action = to_host();
        size = 8;
    }

    apply {
        if (istd.input_port != UPLINK) {
            send_to_port(UPLINK);
            return;
        }
        if (!hdr.udp.isValid() || !channels.apply().hit) {
            send_to_port(HOST_VPORT);
            return;
        }
        if (istd.parser_error == error.LostSync) {
            sync_losses.write(meta.channel, sync_losses.read(meta.channel) + 1);
            send_to_port(ANALYSER_VPORT);
            return;
        }
        meta.ccErrors = 0;
        meta.teiErrors = 0;
        check0.apply(hdr.ts[0], meta.channel, meta.ccErrors, meta.teiErrors);
        check1.apply(hdr.ts[1], meta.channel, meta.ccErrors, meta.teiErrors);
        check2.apply(hdr.ts[2], meta.channel, meta.ccErrors, meta.teiErrors);
        check3.apply(hdr.ts[3], meta.channel, meta.ccErrors, meta.teiErrors);
        check4.apply(hdr.ts[4], meta.channel, meta.ccErrors, meta.teiErrors);
        check5.apply(hdr.ts[5], meta.channel, meta.ccErrors, meta.teiErrors);
        check6.apply(hdr.ts[6], meta.channel, meta.ccErrors, meta.teiErrors);
        if (meta.ccErrors != 0) {
            continuity_errors.write(meta.channel,
                continuity_errors.read(meta.channel) + (bit<32>) meta.ccErrors);
        }
        if (meta.teiErrors != 0) {
            transport_errors.write(meta.channel,
                transport_errors.read(meta.channel) + (bit<32>) meta.teiErrors);
        }
        distribution.apply();
    }
}

control TsDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4_sum;
    apply {
        ipv4_sum.set_state(~hdr.ipv4.hdrChecksum);
        ipv4_sum.subtract({ hdr.ipv4.version, hdr.ipv4.ihl, meta.origDscp, hdr.ipv4.ecn });
        ipv4_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn });
        hdr.ipv4.hdrChecksum = ipv4_sum.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(TsParser(), TsControl(), TsDeparser()) main;
