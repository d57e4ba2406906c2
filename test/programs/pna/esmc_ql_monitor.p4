// A monitor of Synchronous Ethernet quality levels (ITU-T G.8264 ESMC) on
// the PNA NIC. ESMC PDUs are slow-protocol frames (subtype 10) carrying the
// ITU OUI, a quality-level TLV with the SSM code and, from enhanced clocks,
// an extended TLV with the eSSM code, the clock identity of the source and
// the number of clocks on the chain. On each network port the NIC ranks the
// quality level under the port's network option (a table of the G.781
// codes), remembers the last code and when it was heard, and tells the
// control plane (a digest) when the level changes, when an event PDU
// arrives, or when a port has been silent past the hold-off and now speaks
// again. Clock sources are learned per port (added from the table's default
// action, with an expiry the control plane sets per profile). PDUs go to the
// clock-selection process on the host under a per-port rate limit;
// malformed ones are dropped and counted. Other traffic passes.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_SLOW = 0x8809;
const bit<8>  SUBTYPE_ESMC = 0x0a;
const bit<24> ITU_OUI = 0x0019a7;
const bit<16> ITU_SUBTYPE_ESMC = 0x0001;
const PortId_t HOST_PORT = (PortId_t) 32w0;
const bit<32> PORTS = 64;
// Five information PDUs lost (microseconds).
const bit<32> HOLD_OFF = 5000000;
const ExpireTimeProfileId_t SOURCE_EXPIRY = (ExpireTimeProfileId_t) 8w2;

error { NotItu, MissingQlTlv, BadTlvLength }

enum bit<8> tlv_type_t {
    QL          = 0x01,
    EXTENDED_QL = 0x02
}

enum bit<8> event_t {
    INFO       = 0,
    EVENT      = 1,
    MALFORMED  = 2,
    RATE       = 3,
    OFF_PORT   = 4
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header esmc_t {
    bit<8>  subtype;
    bit<24> oui;
    bit<16> ituSubtype;
    bit<4>  version;
    bit<1>  eventFlag;
    bit<3>  reserved0;
    bit<24> reserved1;
}

header ql_tlv_t {
    tlv_type_t type;
    bit<16>    length;
    bit<4>     reserved;
    bit<4>     ssm;
}

header ext_ql_tlv_t {
    tlv_type_t type;
    bit<16>    length;
    bit<8>     essm;
    bit<64>    clockIdentity;
    bit<8>     flags;
    bit<8>     cascadedEeecs;
    bit<8>     cascadedEecs;
    bit<40>    reserved;
}

struct headers_t {
    ethernet_t   ethernet;
    esmc_t       esmc;
    ql_tlv_t     ql;
    ext_ql_tlv_t ext;
}

struct meta_t {
    bit<8>  option;
    bit<8>  rank;
    bit<32> port;
    bool    known_source;
    bit<8>  hops;
}

struct ql_change_t {
    bit<32> port;
    bit<12> previous;
    bit<12> current;
    bit<8>  rank;
    bit<64> clock;
    bit<1>  event;
}

struct source_data_t {
    bit<8> hops;
}

parser EsmcTlvs(packet_in pkt, inout headers_t hdr) {
    state start {
        pkt.extract(hdr.ql);
        verify(hdr.ql.type == tlv_type_t.QL, error.MissingQlTlv);
        verify(hdr.ql.length == 4, error.BadTlvLength);
        transition select(pkt.lookahead<tlv_type_t>()) {
            tlv_type_t.EXTENDED_QL: parse_extended;
            default: accept;
        }
    }
    state parse_extended {
        pkt.extract(hdr.ext);
        verify(hdr.ext.length == 20, error.BadTlvLength);
        transition accept;
    }
}

parser EsmcParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    EsmcTlvs() tlvs;
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType, pkt.lookahead<bit<8>>()) {
            (ETHERTYPE_SLOW, SUBTYPE_ESMC): parse_esmc;
            default: accept;
        }
    }
    state parse_esmc {
        pkt.extract(hdr.esmc);
        verify(hdr.esmc.oui == ITU_OUI && hdr.esmc.ituSubtype == ITU_SUBTYPE_ESMC, error.NotItu);
        tlvs.apply(pkt, hdr);
        transition accept;
    }
}

control EsmcControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, event_t>(5, PNA_CounterType_t.PACKETS) events;
    Register<bit<12>, bit<32>>(PORTS) last_ql;
    Register<bit<32>, bit<32>>(PORTS) last_heard;
    Meter<bit<32>>(PORTS, PNA_MeterType_t.PACKETS) pdu_rate;
    Digest<ql_change_t>() ql_changes;

    action option(bit<8> network_option) { meta.option = network_option; }
    action not_sync_port() {
        events.count(event_t.OFF_PORT);
        drop_packet();
    }
    table sync_ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { option; not_sync_port; }
        const default_action = not_sync_port();
        size = 64;
    }

    action rank(bit<8> r) { meta.rank = r; }
    // G.781: lower ranks are better; 15 is "do not use".
    table ql_rank {
        key = {
            meta.option : exact @name("option");
            hdr.ql.ssm  : exact @name("ssm");
            // 0xff, no eSSM code, stands for a PDU without the extended TLV.
            (hdr.ext.isValid() ? hdr.ext.essm : 8w0xff) : ternary @name("essm");
        }
        actions = { rank; }
        const default_action = rank(15);
        const entries = {
            (1, 0x2, 0x21) : rank(0);   // ePRTC
            (1, 0x2, 0x20) : rank(1);   // PRTC
            (1, 0x2, 0x22) : rank(2);   // ePRC
            (1, 0x2, _)    : rank(3);   // PRC
            (1, 0x4, _)    : rank(4);   // SSU-A
            (1, 0x8, _)    : rank(5);   // SSU-B
            (1, 0xb, 0x23) : rank(6);   // eEEC
            (1, 0xb, _)    : rank(7);   // SEC / EEC1
            (2, 0x1, _)    : rank(1);   // PRS
            (2, 0x0, _)    : rank(2);   // STU
            (2, 0x7, _)    : rank(3);   // ST2
            (2, 0x4, _)    : rank(4);   // TNC
            (2, 0xd, _)    : rank(5);   // ST3E
            (2, 0xa, _)    : rank(6);   // ST3 / EEC2
            (2, 0xc, _)    : rank(8);   // SMC
            (2, 0xe, _)    : rank(9);   // PROV
        }
    }

    action known_source(bit<8> hops) {
        meta.known_source = true;
        meta.hops = hops;
        restart_expire_timer();
    }
    action learn_source() {
        source_data_t data = { hops = hdr.ext.cascadedEecs };
        add_entry("known_source", data, SOURCE_EXPIRY);
    }
    @noWarn("ignore-prop")
    table sources {
        key = {
            istd.input_port       : exact @name("port");
            hdr.ext.clockIdentity : exact @name("clock");
        }
        actions = { @tableonly known_source; @defaultonly learn_source; }
        const default_action = learn_source;
        add_on_miss = true;
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = 256;
    }

    apply {
        if (!hdr.esmc.isValid()) {
            if (istd.parser_error != error.NoError) {
                events.count(event_t.MALFORMED);
                drop_packet();
            } else {
                send_to_port(istd.input_port == HOST_PORT ? (PortId_t) 32w1 : HOST_PORT);
            }
            return;
        }
        if (istd.parser_error != error.NoError) {
            events.count(event_t.MALFORMED);
            drop_packet();
            return;
        }
        if (istd.input_port == HOST_PORT) {
            // The host's own PDUs go out as they are.
            send_to_port((PortId_t) 32w1);
            return;
        }
        if (!sync_ports.apply().hit) {
            return;
        }
        meta.port = (bit<32>) istd.input_port;
        if (pdu_rate.execute(meta.port) == PNA_MeterColor_t.RED) {
            events.count(event_t.RATE);
            drop_packet();
            return;
        }
        ql_rank.apply();
        if (hdr.ext.isValid()) {
            sources.apply();
        }
        bit<12> current = hdr.ql.ssm ++ (hdr.ext.isValid() ? hdr.ext.essm : 8w0xff);
        bit<12> previous = last_ql.read(meta.port);
        bit<32> now = ((TimestampUint_t) istd.timestamp)[31:0];
        bit<32> heard = last_heard.read(meta.port);
        bool silent = heard != 0 && now - heard > HOLD_OFF;
        if (current != previous || hdr.esmc.eventFlag == 1 || silent) {
            ql_changes.pack({ meta.port, silent ? 12w0xfff : previous, current, meta.rank,
                              hdr.ext.isValid() ? hdr.ext.clockIdentity : 64w0,
                              hdr.esmc.eventFlag });
        }
        last_ql.write(meta.port, current);
        last_heard.write(meta.port, now);
        events.count(hdr.esmc.eventFlag == 1 ? event_t.EVENT : event_t.INFO);
        send_to_port(HOST_PORT);
    }
}

control EsmcDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.esmc);
        pkt.emit(hdr.ql);
        pkt.emit(hdr.ext);
    }
}

PNA_NIC(EsmcParser(), EsmcControl(), EsmcDeparser()) main;
