// A 5G fronthaul guard on the PNA NIC of a distributed unit (DU): eCPRI
// messages arrive from radio units either straight over Ethernet
// (ethertype 0xAEFE, usually priority-tagged) or over UDP on ports the
// controller puts in a value set. One sub-parser reads the eCPRI common
// header and, in a header union, the body of the message type: IQ data
// and real-time control (a stream id and a sequence id), one-way delay
// measurement, remote reset and event indication. IQ and control streams
// (eAxC ids) are looked up per radio unit with a direct meter and a
// direct counter; their 8-bit sequence ids are tracked in registers so
// that the count of lost messages per stream can be read. Streams the
// table does not know are spread over the DU's worker vports by a hash.
// Delay measurement requests are answered on the NIC itself; resets and
// events go to the O-RAN management daemon.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4  = 0x0800;
const bit<16> ETHERTYPE_VLAN  = 0x8100;
const bit<16> ETHERTYPE_ECPRI = 0xaefe;
const bit<8>  PROTO_UDP = 17;

const bit<8> MSG_IQ_DATA   = 0;
const bit<8> MSG_RT_CTRL   = 2;
const bit<8> MSG_DELAY     = 5;
const bit<8> MSG_RESET     = 6;
const bit<8> MSG_EVENT     = 7;

const bit<8> DELAY_REQUEST          = 0x00;
const bit<8> DELAY_REQUEST_FOLLOWUP = 0x01;
const bit<8> DELAY_RESPONSE         = 0x02;

const PortId_t MGMT_VPORT = (PortId_t) 32w0x200;
const bit<16>  WORKER_BASE = 0x100;
const bit<16>  WORKERS = 8;

typedef bit<12> StreamIdx_t;
const bit<32> STREAMS = 4096;

error { BadEcpriRevision, ShortEcpri }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }

header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  diffserv;  bit<16> totalLen;
    bit<16> identification;     bit<3>  flags;     bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}

header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }

header ecpri_t {
    bit<4>  revision;
    bit<3>  reserved;
    bit<1>  concatenated;
    bit<8>  msgType;
    bit<16> payloadSize;
}

// IQ data (type 0) and real-time control (type 2) share this layout:
// the eAxC id, then the sequence id (8-bit sequence, E bit, subsequence).
header ecpri_stream_t {
    bit<16> eaxcId;
    bit<8>  seq;
    bit<1>  lastSub;
    bit<7>  subSeq;
}

header ecpri_delay_t {
    bit<8>  measurementId;
    bit<8>  actionType;
    bit<48> seconds;
    bit<32> nanoseconds;
    bit<64> compensation;
}

header ecpri_reset_t { bit<16> resetId; bit<8> code; }
header ecpri_event_t { bit<8> eventId; bit<8> eventType; bit<8> seq; bit<8> faults; }

header_union ecpri_body_t {
    ecpri_stream_t stream;
    ecpri_delay_t  delay;
    ecpri_reset_t  reset;
    ecpri_event_t  event;
}

struct headers_t {
    ethernet_t   ethernet;
    vlan_t[2]    vlan;
    ipv4_t       ipv4;
    udp_t        udp;
    ecpri_t      ecpri;
    ecpri_body_t body;
}

struct metadata_t {
    bool        overUdp;
    StreamIdx_t stream;
    PortId_t    port;
    bit<8>      lost;
    PNA_MeterColor_t colour;
    bit<64>     internalDelay;
}

// One sub-parser for both encapsulations.
parser EcpriParser(packet_in pkt, out ecpri_t ecpri, out ecpri_body_t body) {
    state start {
        pkt.extract(ecpri);
        verify(ecpri.revision == 1, error.BadEcpriRevision);
        verify(ecpri.payloadSize >= 4, error.ShortEcpri);
        transition select(ecpri.msgType) {
            MSG_IQ_DATA: parse_stream;
            MSG_RT_CTRL: parse_stream;
            MSG_DELAY:   parse_delay;
            MSG_RESET:   parse_reset;
            MSG_EVENT:   parse_event;
            default: accept;
        }
    }
    state parse_stream { pkt.extract(body.stream); transition accept; }
    state parse_delay  { pkt.extract(body.delay);  transition accept; }
    state parse_reset  { pkt.extract(body.reset);  transition accept; }
    state parse_event  { pkt.extract(body.event);  transition accept; }
}

parser FronthaulParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                       in pna_main_parser_input_metadata_t istd) {
    EcpriParser() ecpri_parser;
    value_set<bit<16>>(4) ecpri_udp_ports;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_ECPRI: parse_ecpri;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_ECPRI: parse_ecpri;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            ecpri_udp_ports: parse_ecpri_udp;
            default: accept;
        }
    }
    state parse_ecpri_udp {
        meta.overUdp = true;
        transition parse_ecpri;
    }
    state parse_ecpri {
        ecpri_parser.apply(pkt, hdr.ecpri, hdr.body);
        transition accept;
    }
}

// How many messages went missing between the one expected and the one
// seen; the next one expected follows the one seen.
void advance_seq(inout bit<8> expected, in bit<8> seen, out bit<8> lost) {
    lost = seen - expected;
    expected = seen + 1;
}

// Answers a one-way delay measurement request: the reply goes back to
// the radio unit with our receive time and the NIC's internal delay.
control DelayResponder(inout headers_t hdr, in bit<64> now, in bit<64> internalDelay) {
    apply {
        bit<48> mac = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = mac;
        if (hdr.ipv4.isValid()) {
            bit<32> addr = hdr.ipv4.dstAddr;
            hdr.ipv4.dstAddr = hdr.ipv4.srcAddr;
            hdr.ipv4.srcAddr = addr;
            hdr.ipv4.ttl = 64;
            bit<16> port = hdr.udp.dstPort;
            hdr.udp.dstPort = hdr.udp.srcPort;
            hdr.udp.srcPort = port;
            hdr.udp.checksum = 0;       // the body changes below
        }
        hdr.body.delay.actionType = DELAY_RESPONSE;
        // The NIC's clock counts microseconds from its start; the radio
        // unit only takes differences, so the 80 bits carry it in ns.
        bit<80> ns = (bit<80>) now * 1000;
        hdr.body.delay.seconds = ns[79:32];
        hdr.body.delay.nanoseconds = ns[31:0];
        hdr.body.delay.compensation = internalDelay << 16;
    }
}

control FronthaulControl(inout headers_t hdr, inout metadata_t meta,
                         in pna_main_input_metadata_t istd,
                         inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.BYTES) stream_rate;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) stream_traffic;
    Register<bit<8>, StreamIdx_t>(STREAMS) next_seq;
    Register<bit<32>, StreamIdx_t>(STREAMS) lost_total;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) worker_hash;
    DelayResponder() responder;

    action to_stream(StreamIdx_t stream, PortId_t port) {
        stream_traffic.count();
        meta.colour = stream_rate.execute();
        meta.stream = stream;
        meta.port = port;
    }
    action unknown_stream() {
        bit<16> w = worker_hash.get_hash(WORKER_BASE,
                                         { hdr.ethernet.srcAddr, hdr.body.stream.eaxcId },
                                         WORKERS);
        meta.port = (PortId_t) (bit<32>) w;
    }
    table streams {
        key = {
            hdr.ethernet.srcAddr      : exact @name("radio_unit");
            hdr.ecpri.msgType         : exact @name("msg_type");
            hdr.body.stream.eaxcId    : ternary @name("eaxc");
        }
        actions = { to_stream; unknown_stream; }
        const default_action = unknown_stream();
        pna_direct_meter = stream_rate;
        pna_direct_counter = stream_traffic;
        size = STREAMS;
    }

    // Management messages: tagged ones must carry the priority of their
    // class; untagged ones are only taken over UDP (routed fronthaul).
    action to_mgmt() { send_to_port(MGMT_VPORT); }
    action respond(bit<64> internalDelay) {
        meta.internalDelay = internalDelay;
        send_to_port(istd.input_port);
    }
    action wrong_priority() {
        hdr.ethernet.srcAddr = 0;       // marked for the management daemon
        send_to_port(MGMT_VPORT);
    }
    table management {
        key = {
            hdr.ecpri.msgType            : exact @name("msg_type");
            hdr.body.delay.actionType    : ternary @name("delay_action");
            hdr.vlan[0].isValid()        : exact @name("tagged");
            hdr.vlan[0].pcp              : range @name("pcp");
            meta.overUdp                 : optional @name("over_udp");
        }
        actions = { to_mgmt; respond; wrong_priority; }
        const default_action = wrong_priority();
        const entries = {
            (MSG_DELAY, DELAY_REQUEST, true, 5 .. 7, _)          : respond(300);
            (MSG_DELAY, DELAY_REQUEST, false, 0 .. 0, true)      : respond(450);
            (MSG_DELAY, DELAY_REQUEST_FOLLOWUP, true, 5 .. 7, _) : to_mgmt();
            (MSG_DELAY, DELAY_RESPONSE, true, 5 .. 7, _)         : to_mgmt();
            (MSG_DELAY, _, false, 0 .. 0, true)                  : to_mgmt();
            (MSG_RESET, _, true, 0 .. 7, _)                      : to_mgmt();
            (MSG_EVENT, _, true, 0 .. 7, _)                      : to_mgmt();
            (MSG_EVENT, _, false, 0 .. 0, _)                     : to_mgmt();
        }
        size = 16;
    }

    apply {
        if (!hdr.ecpri.isValid() || istd.parser_error != error.NoError) {
            send_to_port(MGMT_VPORT);
            return;
        }
        if (!hdr.body.stream.isValid()) {
            switch (management.apply().action_run) {
                respond: {
                    responder.apply(hdr, (bit<64>) istd.timestamp, meta.internalDelay);
                }
                default: {}
            }
            return;
        }
        switch (streams.apply().action_run) {
            to_stream: {
                bit<8> expected = next_seq.read(meta.stream);
                advance_seq(expected, hdr.body.stream.seq, meta.lost);
                next_seq.write(meta.stream, expected);
                if (meta.lost != 0) {
                    lost_total.write(meta.stream,
                                     lost_total.read(meta.stream) + (bit<32>) meta.lost);
                }
                // Over-rate user-plane data is still delivered, but with
                // the drop-eligible bit set for the DU's scheduler.
                if (meta.colour != PNA_MeterColor_t.GREEN
                        && hdr.vlan[0].isValid()) {
                    hdr.vlan[0].dei = 1;
                }
            }
            unknown_stream: {}
        }
        send_to_port(meta.port);
    }
}

control FronthaulDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                          in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipck;
    apply {
        ipck.clear();
        ipck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.totalLen,
                   hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                   hdr.ipv4.ttl, hdr.ipv4.protocol,
                   hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.ecpri);
        pkt.emit(hdr.body);
    }
}

PNA_NIC(FronthaulParser(), FronthaulControl(), FronthaulDeparser()) main;
