// A PROFINET guard on the NIC of an industrial cell controller. Real-time
// frames (ethertype 0x8892, behind up to two VLAN tags) are sorted by their
// FrameID: cyclic IO data of the isochronous and ordinary classes, alarms
// of high and low priority, and the discovery and configuration protocol
// (DCP). Cyclic streams are known per sending device and FrameID; each one
// has a direct meter and counter, and a tag priority that must match its
// class. Alarms go to the IO controller's vport. DCP "Set" requests, which
// rename a device or give it a new address, are taken only from the
// engineering stations the controller lists; DCP "Identify" multicasts are
// counted per source bucket in a register over a sliding window of the
// NIC's clock so that an identify storm is noticed. What the guard refuses
// is steered to the quarantine vport, where a capture daemon keeps it.
#include <core.p4>
#include <pna.p4>

#define VLAN_DEPTH 2

const bit<16> ETHERTYPE_VLAN     = 0x8100;
const bit<16> ETHERTYPE_QINQ     = 0x88a8;
const bit<16> ETHERTYPE_PROFINET = 0x8892;

// DCP service ids and types.
const bit<8> DCP_GET      = 3;
const bit<8> DCP_SET      = 4;
const bit<8> DCP_IDENTIFY = 5;
const bit<8> DCP_HELLO    = 6;
const bit<8> DCP_REQUEST  = 0;
const bit<8> DCP_RESPONSE_OK = 1;

// DCP options of the first block.
const bit<8> OPT_IP      = 1;
const bit<8> OPT_DEVICE  = 2;
const bit<8> OPT_CONTROL = 5;
const bit<8> OPT_ALL     = 0xff;

const bit<16> DCP_MAX_DATA = 1432;

const PortId_t CONTROLLER_VPORT = (PortId_t) 32w0x100;
const PortId_t ENGINEERING_VPORT = (PortId_t) 32w0x101;
const PortId_t QUARANTINE_VPORT = (PortId_t) 32w0x1ff;
const PortId_t FIELD_PORT = (PortId_t) 32w0;

typedef bit<10> IdentBucket_t;
const bit<32> IDENT_BUCKETS = 1024;
// One identify window, in the NIC's microsecond clock (about a second).
const bit<32> IDENT_WINDOW_US = 32w1 << 20;
const bit<16> IDENT_BURST = 32;

error { DcpTooLong, DcpBlockTooShort, BadAlarmPdu }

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

header rt_frame_t {
    bit<16> frameId;
}

header dcp_t {
    bit<8>  serviceId;
    bit<8>  serviceType;
    bit<32> xid;
    bit<16> responseDelay;
    bit<16> dataLength;
}

header dcp_block_t {
    bit<8>  option;
    bit<8>  suboption;
    bit<16> blockLength;
}

header alarm_t {
    bit<16> dstEndpoint;
    bit<16> srcEndpoint;
    bit<4>  pduType;
    bit<4>  pduVersion;
    bit<4>  windowSize;
    bit<4>  tack;
    bit<16> sendSeq;
    bit<16> ackSeq;
    bit<16> varPartLen;
}

struct headers_t {
    ethernet_t        ethernet;
    vlan_t[VLAN_DEPTH] vlan;
    rt_frame_t        rt;
    dcp_t             dcp;
    dcp_block_t       block;
    alarm_t           alarm;
}

enum bit<3> RtClass_t {
    NONE     = 0,
    ISOCHRONOUS = 1,
    CYCLIC   = 2,
    CYCLIC_UDP = 3,
    ALARM_HIGH = 4,
    ALARM_LOW  = 5,
    DCP      = 6
}

struct metadata_t {
    RtClass_t rtClass;
    bool      tagged;
    bool      engineering;
    PNA_MeterColor_t colour;
    IdentBucket_t bucket;
}

parser PnParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN &&& 0xefff: parse_vlan;     // 0x8100 and 0x9100
            ETHERTYPE_QINQ: parse_vlan;
            ETHERTYPE_PROFINET: parse_rt;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        meta.tagged = true;
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_PROFINET: parse_rt;
            default: accept;
        }
    }
    state parse_rt {
        pkt.extract(hdr.rt);
        transition select(hdr.rt.frameId) {
            0x0100 .. 0x0fff: isochronous;     // classes 2 and 3
            0x8000 .. 0xbfff: cyclic;
            0xc000 .. 0xfbff: cyclic_udp;
            0xfc01: parse_alarm_high;
            0xfe01: parse_alarm_low;
            0xfefc .. 0xfeff: parse_dcp;
            default: accept;
        }
    }
    state isochronous { meta.rtClass = RtClass_t.ISOCHRONOUS; transition accept; }
    state cyclic      { meta.rtClass = RtClass_t.CYCLIC; transition accept; }
    state cyclic_udp  { meta.rtClass = RtClass_t.CYCLIC_UDP; transition accept; }
    state parse_alarm_high {
        meta.rtClass = RtClass_t.ALARM_HIGH;
        transition parse_alarm;
    }
    state parse_alarm_low {
        meta.rtClass = RtClass_t.ALARM_LOW;
        transition parse_alarm;
    }
    state parse_alarm {
        pkt.extract(hdr.alarm);
        // Data, negative acknowledge, acknowledge and error PDUs, version 1.
        verify(hdr.alarm.pduVersion == 1 && hdr.alarm.pduType >= 1
               && hdr.alarm.pduType <= 4, error.BadAlarmPdu);
        transition accept;
    }
    state parse_dcp {
        meta.rtClass = RtClass_t.DCP;
        pkt.extract(hdr.dcp);
        verify(hdr.dcp.dataLength <= DCP_MAX_DATA, error.DcpTooLong);
        // A request without blocks (a bare Hello answer) ends here.
        transition select(hdr.dcp.dataLength) {
            0: accept;
            default: parse_block;
        }
    }
    state parse_block {
        // The block's length covers its value only; a Set of the IP
        // suite carries at least 14 bytes.
        bit<32> head = pkt.lookahead<bit<32>>();
        transition select(head[31:16], head[15:0]) {
            (OPT_IP ++ 8w2, 0 .. 13): short_block;
            default: take_block;
        }
    }
    state short_block {
        verify(false, error.DcpBlockTooShort);
        transition accept;
    }
    state take_block {
        pkt.extract(hdr.block);
        transition accept;
    }
}

// The bucket of a DCP identify sender: the low vendor bits of its address
// folded into the low device bits.
IdentBucket_t ident_bucket(in bit<48> mac) {
    return mac[9:0] ^ mac[33:24];
}

// Rewrites the priority of the outer tag, if there is one.
control RetagPriority(inout vlan_t tag, in bool tagged, in bit<3> pcp) {
    apply {
        if (tagged) {
            tag.pcp = pcp;
        }
    }
}

control PnControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.PACKETS) stream_rate;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) stream_frames;
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) dcp_verdicts;
    Register<bit<32>, IdentBucket_t>(IDENT_BUCKETS) ident_window_start;
    Register<bit<16>, IdentBucket_t>(IDENT_BUCKETS) ident_seen;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) stream_hash;
    RetagPriority() retag;

    bit<3> expected_pcp = 0;
    PortId_t out_port = FIELD_PORT;

    action quarantine() {
        out_port = QUARANTINE_VPORT;
    }

    // --- cyclic IO streams ------------------------------------------------
    action accept_stream(PortId_t port, bit<3> pcp) {
        stream_frames.count();
        meta.colour = stream_rate.execute();
        out_port = port;
        expected_pcp = pcp;
    }
    action unknown_stream() {
        // Unknown cyclic data goes to one of four capture queues, so that
        // a misconfigured device does not flood one of them.
        bit<16> q = stream_hash.get_hash(16w0,
                                         { hdr.ethernet.srcAddr, hdr.rt.frameId },
                                         16w4);
        out_port = (PortId_t) (32w0x1f0 + (bit<32>) q);
    }
    table rt_streams {
        key = {
            hdr.ethernet.srcAddr : exact @name("device");
            hdr.rt.frameId       : exact @name("frame_id");
            hdr.vlan[0].vid      : ternary @name("vid");
        }
        actions = { accept_stream; unknown_stream; }
        const default_action = unknown_stream();
        pna_direct_meter = stream_rate;
        pna_direct_counter = stream_frames;
        size = 2048;
    }

    // --- engineering stations ---------------------------------------------
    action is_engineering() { meta.engineering = true; }
    action not_engineering() { meta.engineering = false; }
    table engineering_stations {
        key = { hdr.ethernet.srcAddr : exact @name("station"); }
        actions = { is_engineering; not_engineering; }
        const default_action = not_engineering();
        size = 64;
    }

    // --- DCP policy -------------------------------------------------------
    action dcp_to_controller() {
        dcp_verdicts.count();
        out_port = CONTROLLER_VPORT;
    }
    action dcp_to_engineering() {
        dcp_verdicts.count();
        out_port = ENGINEERING_VPORT;
    }
    action dcp_identify() {
        dcp_verdicts.count();
        meta.bucket = ident_bucket(hdr.ethernet.srcAddr);
        out_port = CONTROLLER_VPORT;
    }
    action dcp_refuse() {
        dcp_verdicts.count();
        out_port = QUARANTINE_VPORT;
    }
    table dcp_policy {
        key = {
            hdr.dcp.serviceId    : exact @name("service");
            hdr.dcp.serviceType  : ternary @name("type");
            hdr.block.option     : ternary @name("option");
            hdr.block.suboption  : range @name("suboption");
            meta.engineering     : optional @name("engineering");
        }
        actions = { dcp_to_controller; dcp_to_engineering; dcp_identify; dcp_refuse; }
        const default_action = dcp_refuse();
        pna_direct_counter = dcp_verdicts;
        const entries = {
            // Set: only from engineering stations, and never "reset to
            // factory" (control option, suboption 6) from anyone.
            (DCP_SET, DCP_REQUEST, OPT_CONTROL, 6 .. 6, true) : dcp_refuse();
            (DCP_SET, DCP_REQUEST, _, 0 .. 255, true)         : dcp_to_controller();
            (DCP_SET, DCP_RESPONSE_OK, _, 0 .. 255, false)    : dcp_to_engineering();
            (DCP_GET, _, _, 0 .. 255, true)                   : dcp_to_controller();
            (DCP_GET, DCP_RESPONSE_OK, _, 0 .. 255, false)    : dcp_to_engineering();
            (DCP_IDENTIFY, DCP_REQUEST, OPT_ALL, 0 .. 255, false)    : dcp_identify();
            (DCP_IDENTIFY, DCP_REQUEST, OPT_DEVICE, 1 .. 2, false)   : dcp_identify();
            (DCP_IDENTIFY, _, _, 0 .. 255, _)                 : dcp_to_controller();
            (DCP_HELLO, DCP_REQUEST, _, 0 .. 255, false)      : dcp_to_controller();
        }
        size = 32;
    }

    // Counts an identify in its bucket's window; true past the burst.
    action count_identify(out bool storm) {
        bit<32> now = (bit<32>) ((bit<64>) istd.timestamp);
        bit<32> start = ident_window_start.read(meta.bucket);
        bit<16> seen = ident_seen.read(meta.bucket);
        if (now - start > IDENT_WINDOW_US) {
            start = now;
            seen = 0;
        }
        seen = seen + 1;
        ident_window_start.write(meta.bucket, start);
        ident_seen.write(meta.bucket, seen);
        storm = seen > IDENT_BURST;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            quarantine();
            send_to_port(out_port);
            return;
        }
        if (meta.rtClass == RtClass_t.NONE) {
            // Not PROFINET: the NIC passes it on between field and host.
            send_to_port(istd.input_port == FIELD_PORT ? CONTROLLER_VPORT : FIELD_PORT);
            return;
        }
        if (meta.rtClass == RtClass_t.DCP) {
            engineering_stations.apply();
            switch (dcp_policy.apply().action_run) {
                dcp_identify: {
                    bool storm;
                    count_identify(storm);
                    if (storm) {
                        quarantine();
                    }
                }
                default: {}
            }
        } else if (meta.rtClass == RtClass_t.ALARM_HIGH
                   || meta.rtClass == RtClass_t.ALARM_LOW) {
            out_port = CONTROLLER_VPORT;
            // High-priority alarms travel at priority 6, low ones at 5.
            retag.apply(hdr.vlan[0], meta.tagged,
                        meta.rtClass == RtClass_t.ALARM_HIGH ? 3w6 : 3w5);
        } else {
            if (rt_streams.apply().hit) {
                if (meta.tagged && hdr.vlan[0].pcp != expected_pcp) {
                    // A stream sent at the wrong priority is a device
                    // misconfiguration: delivered, but corrected.
                    retag.apply(hdr.vlan[0], meta.tagged, expected_pcp);
                }
                if (meta.colour == PNA_MeterColor_t.RED) {
                    quarantine();
                }
            }
        }
        send_to_port(out_port);
    }
}

control PnDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.rt);
        pkt.emit(hdr.dcp);
        pkt.emit(hdr.block);
        pkt.emit(hdr.alarm);
    }
}

PNA_NIC(PnParser(), PnControl(), PnDeparser()) main;
