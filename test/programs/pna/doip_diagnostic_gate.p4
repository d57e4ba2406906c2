// A gate in front of a vehicle's DoIP entity (diagnostics over IP, ISO
// 13400-2) for external test equipment. A tester must first activate
// routing; the entity's answer, which passes through the NIC on its way
// out, opens (or closes) a session for that tester's address and logical
// address, and remembers the activation type. Diagnostic messages then
// reach only the ECUs the policy gives the tester's class, and services
// that change the vehicle (reset, writes, routines, downloads) need a
// central-security activation. Every tester is metered; vehicle
// identification requests, broadcast by any tester, are metered as one.
// Messages that break the generic header (its inverse version, a length
// that disagrees with the TCP segment) are dropped and counted.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<16> DOIP_PORT = 13400;
const PortId_t ENTITY_PORT = (PortId_t) 32w0;
const PortId_t TESTER_PORT = (PortId_t) 32w1;
const bit<32> SESSIONS = 4096;

const bit<8> ACTIVATION_OK = 0x10;
const bit<8> ACTIVATION_CENTRAL_SECURITY = 0xe0;

error {
    DoipBadPattern,
    DoipBadVersion
}

enum bit<16> payload_type_t {
    VEHICLE_ID_REQUEST  = 0x0001,
    ROUTING_REQUEST     = 0x0005,
    ROUTING_RESPONSE    = 0x0006,
    DIAGNOSTIC          = 0x8001
}

enum bit<8> verdict_t {
    PASSED       = 0,
    MALFORMED    = 1,
    NO_SESSION   = 2,
    FORBIDDEN    = 3,
    NEEDS_CENTRAL = 4,
    RATE         = 5
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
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

header tcp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  reserved;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

// TCP options, a 32-bit word at a time.
header option_word_t {
    bit<32> word;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header doip_t {
    bit<8>  version;
    bit<8>  inverseVersion;
    bit<16> payloadType;
    bit<32> payloadLength;
}

header routing_request_t {
    bit<16> sourceAddress;
    bit<8>  activationType;
    bit<32> reserved;
}

header routing_response_t {
    bit<16> testerAddress;
    bit<16> entityAddress;
    bit<8>  responseCode;
    bit<32> reserved;
}

header diagnostic_t {
    bit<16> sourceAddress;
    bit<16> targetAddress;
    bit<8>  serviceId;   // the first byte of the UDS request
}

header_union doip_payload_t {
    routing_request_t  request;
    routing_response_t response;
    diagnostic_t       diagnostic;
}

struct headers_t {
    ethernet_t     ethernet;
    ipv4_t         ipv4;
    tcp_t          tcp;
    option_word_t[10] tcp_options;
    udp_t          udp;
    doip_t         doip;
    doip_payload_t payload;
}

struct meta_t {
    bit<16> segment_length;   // the DoIP bytes the transport carries
    bit<4>  option_words;     // TCP option words still to read
}

parser DoipMessage(packet_in pkt, out doip_t doip, out doip_payload_t payload) {
    state start {
        pkt.extract(doip);
        verify(doip.inverseVersion == ~doip.version, error.DoipBadPattern);
        verify(doip.version >= 2 && doip.version <= 4, error.DoipBadVersion);
        transition select(doip.payloadType) {
            payload_type_t.ROUTING_REQUEST: parse_request;
            payload_type_t.ROUTING_RESPONSE: parse_response;
            payload_type_t.DIAGNOSTIC: parse_diagnostic;
            default: accept;
        }
    }
    state parse_request {
        pkt.extract(payload.request);
        transition accept;
    }
    state parse_response {
        pkt.extract(payload.response);
        transition accept;
    }
    state parse_diagnostic {
        pkt.extract(payload.diagnostic);
        transition accept;
    }
}

parser GateParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    DoipMessage() doip_message;
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_tcp;
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        meta.segment_length = hdr.ipv4.totalLen - 20 - ((bit<16>) hdr.tcp.dataOffset << 2);
        verify(hdr.tcp.dataOffset >= 5, error.PacketTooShort);
        meta.option_words = hdr.tcp.dataOffset - 5;
        transition parse_tcp_options;
    }
    // The DoIP message starts after the options.
    state parse_tcp_options {
        transition select(meta.option_words) {
            0: parse_tcp_payload;
            default: parse_option_word;
        }
    }
    state parse_option_word {
        pkt.extract(hdr.tcp_options.next);
        meta.option_words = meta.option_words - 1;
        transition parse_tcp_options;
    }
    state parse_tcp_payload {
        transition select(hdr.tcp.dstPort, hdr.tcp.srcPort) {
            (DOIP_PORT, _): parse_doip;
            (_, DOIP_PORT): parse_doip;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.segment_length = hdr.udp.length - 8;
        transition select(hdr.udp.dstPort) {
            DOIP_PORT: parse_doip;
            default: accept;
        }
    }
    state parse_doip {
        doip_message.apply(pkt, hdr.doip, hdr.payload);
        transition accept;
    }
}

control GateControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Hash<bit<12>>(PNA_HashAlgorithm_t.CRC32) session_hash;
    Register<bit<8>, bit<12>>(SESSIONS) activation_of;
    Meter<bit<12>>(SESSIONS + 1, PNA_MeterType_t.PACKETS) tester_rate;
    Counter<bit<32>, bit<8>>(8, PNA_CounterType_t.PACKETS) verdicts;

    action allow() {
    }
    action forbid() {
    }
    action needs_central() {
    }
    // Which ECUs and services a tester may reach, by the class its logical
    // address falls in (0x0e00-0x0fff are external testers).
    table diagnostic_policy {
        key = {
            hdr.payload.diagnostic.sourceAddress : range   @name("tester");
            hdr.payload.diagnostic.targetAddress : ternary @name("target");
            hdr.payload.diagnostic.serviceId     : range   @name("service");
        }
        actions = { allow; forbid; needs_central; }
        const entries = {
            // The powertrain ECUs are closed to aftermarket testers.
            (0x0f00 .. 0x0fff, 0x1000 &&& 0xf000, _) : forbid();
            // Resets, writes, routines and downloads change the vehicle.
            (0x0e00 .. 0x0fff, _, 0x11 .. 0x11) : needs_central();
            (0x0e00 .. 0x0fff, _, 0x2e .. 0x2e) : needs_central();
            (0x0e00 .. 0x0fff, _, 0x31 .. 0x37) : needs_central();
            (0x0e00 .. 0x0fff, _, _) : allow();
        }
        const default_action = forbid();
    }

    apply {
        verdict_t verdict = verdict_t.PASSED;
        if (!hdr.doip.isValid()) {
            if (istd.parser_error != error.NoError) {
                verdict = verdict_t.MALFORMED;
            } else {
                send_to_port(istd.input_port == ENTITY_PORT ? TESTER_PORT : ENTITY_PORT);
                exit;
            }
        } else if (istd.parser_error != error.NoError
                   || hdr.doip.payloadLength + 8 > (bit<32>) meta.segment_length) {
            verdict = verdict_t.MALFORMED;
        } else if (istd.input_port == ENTITY_PORT) {
            // The entity's answer to a routing activation sets the session.
            if (hdr.payload.response.isValid()) {
                bit<12> cell = session_hash.get_hash({ hdr.ipv4.dstAddr, hdr.payload.response.testerAddress });
                if (hdr.payload.response.responseCode == ACTIVATION_OK) {
                    activation_of.write(cell, activation_of.read(cell) | 1);
                } else {
                    activation_of.write(cell, 0);
                }
            }
            send_to_port(TESTER_PORT);
            exit;
        } else if (hdr.payload.request.isValid()) {
            // Remember the type asked for, for the answer; the entity decides.
            bit<12> cell = session_hash.get_hash({ hdr.ipv4.srcAddr, hdr.payload.request.sourceAddress });
            activation_of.write(cell, hdr.payload.request.activationType & 0xfe);
        } else if (hdr.doip.payloadType == (bit<16>) payload_type_t.VEHICLE_ID_REQUEST) {
            if (tester_rate.execute((bit<12>) SESSIONS) == PNA_MeterColor_t.RED) {
                verdict = verdict_t.RATE;
            }
        } else if (hdr.payload.diagnostic.isValid()) {
            bit<12> cell = session_hash.get_hash({ hdr.ipv4.srcAddr, hdr.payload.diagnostic.sourceAddress });
            bit<8> activation = activation_of.read(cell);
            if (activation[0:0] == 0) {
                verdict = verdict_t.NO_SESSION;
            } else if (tester_rate.execute(cell) == PNA_MeterColor_t.RED) {
                verdict = verdict_t.RATE;
            } else {
                switch (diagnostic_policy.apply().action_run) {
                    forbid: {
                        verdict = verdict_t.FORBIDDEN;
                    }
                    needs_central: {
                        if (activation & 0xfe != ACTIVATION_CENTRAL_SECURITY) {
                            verdict = verdict_t.NEEDS_CENTRAL;
                        }
                    }
                }
            }
        }
        verdicts.count((bit<8>) verdict);
        if (verdict == verdict_t.PASSED) {
            send_to_port(ENTITY_PORT);
        } else {
            drop_packet();
        }
    }
}

control GateDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcp_options);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.doip);
        pkt.emit(hdr.payload);
    }
}

PNA_NIC(GateParser(), GateControl(), GateDeparser()) main;
