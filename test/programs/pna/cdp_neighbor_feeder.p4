// A CDP neighbour table feeder on the PNA NIC. CDP advertisements (802.3
// with LLC/SNAP, Cisco OUI, protocol 0x2000) arriving on ports where the
// host runs CDP are handed to the host's neighbour daemon, but only when
// they say something new: each (port, device) pair hashes to a cell that
// remembers the advertisement's checksum and holdtime, and an unchanged
// advertisement is passed only every REFRESH times, so that the daemon's
// entry does not age out while the CPU is spared the rest. On edge ports
// VTP and DTP frames (protocols 0x2003 and 0x2004) are dropped: a host
// must not be able to join the VLAN trunking domain. Every other frame is
// bridged to the uplink.
#include <core.p4>
#include <pna.p4>

const bit<48> CDP_MULTICAST = 0x01000ccccccc;
const bit<24> OUI_CISCO = 0x00000c;
const bit<16> PID_CDP = 0x2000;
const bit<16> PID_VTP = 0x2003;
const bit<16> PID_DTP = 0x2004;
const bit<16> TLV_DEVICE_ID = 0x0001;

const bit<8> REFRESH = 4;
#define CELLS 1024
typedef bit<10> Cell_t;

const PortId_t HOST_QUEUE = (PortId_t) 32w0;
const PortId_t UPLINK = (PortId_t) 32w1;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> lengthOrType;
}

header llc_snap_t {
    bit<8>  dsap;
    bit<8>  ssap;
    bit<8>  ctrl;
    bit<24> oui;
    bit<16> pid;
}

header cdp_t {
    bit<8>  version;
    bit<8>  holdtime;
    bit<16> checksum;
}

header tlv_head_t {
    bit<16> type;
    bit<16> length;
}

struct headers_t {
    ethernet_t ethernet;
    llc_snap_t snap;
    cdp_t      cdp;
}

struct metadata_t {
    bit<64> device_prefix;
    bool    has_device;
    Cell_t  cell;
}

parser CdpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.has_device = false;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.lengthOrType) {
            0x0000 .. 0x05dc: parse_llc;
            default: accept;
        }
    }
    state parse_llc {
        transition select(pkt.lookahead<bit<24>>()) {
            0xaaaa03: parse_snap;
            default: accept;
        }
    }
    state parse_snap {
        pkt.extract(hdr.snap);
        transition select(hdr.snap.oui, hdr.snap.pid) {
            (OUI_CISCO, PID_CDP): parse_cdp;
            default: accept;
        }
    }
    state parse_cdp {
        pkt.extract(hdr.cdp);
        tlv_head_t tlv = pkt.lookahead<tlv_head_t>();
        transition select(tlv.type, tlv.length) {
            // A device id of at least eight octets: its first eight name it.
            (TLV_DEVICE_ID, 12 .. 0xffff): parse_device;
            default: accept;
        }
    }
    state parse_device {
        bit<96> head = pkt.lookahead<bit<96>>();
        meta.device_prefix = head[63:0];
        meta.has_device = true;
        transition accept;
    }
}

// Decides whether the host needs to see this advertisement.
control Suppression(in headers_t hdr, inout metadata_t meta, in PortId_t port,
                    out bool feed) {
    Hash<Cell_t>(PNA_HashAlgorithm_t.CRC32) cell_of;
    Register<bit<24>, Cell_t>(CELLS) summaries;
    Register<bit<8>, Cell_t>(CELLS) repeats;
    Counter<bit<64>, bit<1>>(2, PNA_CounterType_t.PACKETS) outcomes;

    apply {
        meta.cell = cell_of.get_hash((Cell_t)0, {port, meta.device_prefix}, (Cell_t)(CELLS - 1));
        bit<24> summary = hdr.cdp.checksum ++ hdr.cdp.holdtime;
        bit<8> seen = repeats.read(meta.cell);
        if (summaries.read(meta.cell) != summary || seen + 1 >= REFRESH) {
            summaries.write(meta.cell, summary);
            repeats.write(meta.cell, 0);
            feed = true;
        } else {
            repeats.write(meta.cell, seen + 1);
            feed = false;
        }
        outcomes.count((bit<1>)feed);
    }
}

control CdpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) port_hits;
    Counter<bit<64>, bit<2>>(4, PNA_CounterType_t.PACKETS) refused;
    Suppression() suppression;
    bool cdp_port = false;
    bool edge_port = false;

    action port_role(bit<1> cdp, bit<1> edge) {
        port_hits.count();
        cdp_port = cdp == 1;
        edge_port = edge == 1;
    }
    table ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { port_role; NoAction; }
        default_action = NoAction();
        pna_direct_counter = port_hits;
        size = 64;
    }

    apply {
        send_to_port(UPLINK);
        if (!hdr.snap.isValid() || hdr.snap.oui != OUI_CISCO) {
            return;
        }
        ports.apply();
        if (hdr.cdp.isValid()) {
            if (!cdp_port || !meta.has_device || hdr.ethernet.dstAddr != CDP_MULTICAST) {
                // CDP is link-local: never bridged.
                refused.count(0);
                drop_packet();
                return;
            }
            bool feed;
            suppression.apply(hdr, meta, istd.input_port, feed);
            if (feed) {
                send_to_port(HOST_QUEUE);
            } else {
                drop_packet();
            }
        } else if (edge_port && (hdr.snap.pid == PID_VTP || hdr.snap.pid == PID_DTP)) {
            refused.count(1);
            drop_packet();
        }
    }
}

control CdpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.snap);
        pkt.emit(hdr.cdp);
    }
}

PNA_NIC(CdpParser(), CdpControl(), CdpDeparser()) main;
