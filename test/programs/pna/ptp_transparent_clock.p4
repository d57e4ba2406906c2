// A helper that makes the PNA NIC and the software bridge behind it one
// transparent clock for the Precision Time Protocol. PTP comes over Ethernet
// or over UDP (IPv4 or IPv6, event port 319 and general port 320). When an
// event message enters from the network, the NIC notes the arrival time in
// the header's reserved message-specific field; when the bridge hands the
// message back to be sent out, the NIC adds the time spent in between to the
// correction field (in nanoseconds scaled by 2^16, a signed 64-bit value),
// together with the signed delay asymmetry of the outgoing link, and clears
// the note. The UDP checksum is mended incrementally where it is in use.
// Messages are counted per type and direction, and a domain table says which
// PTP domains the clock serves.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_PTP  = 0x88f7;
const bit<8>  PROTO_UDP = 17;
const bit<16> PTP_EVENT_PORT = 319;
const bit<16> PTP_GENERAL_PORT = 320;

error {
    PtpVersionUnsupported,
    PtpLengthInvalid
}

enum bit<8> Direction {
    FROM_NETWORK = 0,
    FROM_BRIDGE  = 1
}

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

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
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

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

// The common header of every PTP message.
header ptp_t {
    bit<4>  transportSpecific;
    bit<4>  messageType;
    bit<4>  minorVersion;
    bit<4>  versionPTP;
    bit<16> messageLength;
    bit<8>  domainNumber;
    bit<8>  minorSdoId;
    bit<16> flagField;
    bit<64> correctionField;
    bit<32> messageTypeSpecific;
    bit<64> clockIdentity;
    bit<16> sourcePortNumber;
    bit<16> sequenceId;
    bit<8>  controlField;
    bit<8>  logMessageInterval;
}

// The origin timestamp that opens the body of Sync and the delay requests.
header ptp_timestamp_t {
    bit<48> seconds;
    bit<32> nanoseconds;
}

struct headers_t {
    ethernet_t      ethernet;
    vlan_t          vlan;
    ipv4_t          ipv4;
    ipv6_t          ipv6;
    udp_t           udp;
    ptp_t           ptp;
    ptp_timestamp_t origin;
}

struct metadata_t {
    bool      is_event;
    bool      served;
    Direction direction;
    PortId_t  out_port;
    int<32>   asymmetry_ns;
    // The words of the PTP header that change, before and after, for the
    // UDP checksum.
    bit<64>   old_correction;
    bit<32>   old_note;
    bit<64>   new_correction;
    bit<32>   new_note;
}

parser PtpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.is_event = false;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_PTP:  parse_ptp;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_PTP:  parse_ptp;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        // Options would move the UDP header; PTP senders use none.
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (4w5, 13w0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.nextHdr) {
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            PTP_EVENT_PORT .. PTP_GENERAL_PORT: parse_ptp;
            default: accept;
        }
    }
    state parse_ptp {
        pkt.extract(hdr.ptp);
        verify(hdr.ptp.versionPTP == 2, error.PtpVersionUnsupported);
        verify(hdr.ptp.messageLength >= 34, error.PtpLengthInvalid);
        // Types 0-3 are the event messages, 8-13 the general ones; the
        // others are reserved and only counted.
        transition select(hdr.ptp.messageType) {
            4w0 &&& 4w0xc: parse_event;
            4w8 .. 4w0xd: accept;
            default: accept;
        }
    }
    state parse_event {
        meta.is_event = true;
        pkt.extract(hdr.origin);
        transition accept;
    }
}

// Nanoseconds scaled by 2^16, the unit of the correction field.
int<64> scaled_ns(in bit<64> ns) {
    return (int<64>) (ns << 16);
}

control PtpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    // Cells 0-15 count what comes from the network, 16-31 what the bridge
    // sends, one cell per message type.
    Counter<bit<64>, bit<8>>(32, PNA_CounterType_t.PACKETS) messages;
    Counter<bit<64>, bit<8>>(4, PNA_CounterType_t.PACKETS) anomalies;

    action network_port(PortId_t bridge) {
        meta.direction = Direction.FROM_NETWORK;
        meta.out_port = bridge;
        meta.asymmetry_ns = 0;
    }
    // The link's asymmetry, signed: a positive value when the path out is
    // longer than the path back.
    action bridge_port(PortId_t uplink, int<32> asymmetry_ns) {
        meta.direction = Direction.FROM_BRIDGE;
        meta.out_port = uplink;
        meta.asymmetry_ns = asymmetry_ns;
    }
    table port_roles {
        key = { istd.input_port : exact @name("port"); }
        actions = { network_port; bridge_port; }
        size = 64;
    }

    action serve() {
        meta.served = true;
    }
    action bypass() {
        meta.served = false;
    }
    // Domain numbers in blocks; the transport-specific nibble tells the
    // profile (1 for the 802.1AS one).
    table domains {
        key = {
            hdr.ptp.domainNumber      : range @name("domain");
            hdr.ptp.transportSpecific : ternary @name("profile");
        }
        actions = { serve; bypass; }
        const default_action = bypass();
        // The defaults of a fresh clock; the controller edits them.
        entries = {
            priority = 40: (8w0 .. 8w3, 4w0 &&& 4w0xf) : serve();
            priority = 30: (8w0 .. 8w0, 4w1 &&& 4w0xf) : serve();
            priority = 20: (8w128 .. 8w255, 4w0 &&& 4w0) : bypass();
            priority = 10: (8w4 .. 8w127, 4w0 &&& 4w0xe) : serve();
        }
        size = 16;
    }

    apply {
        meta.served = false;
        meta.old_correction = hdr.ptp.correctionField;
        meta.old_note = hdr.ptp.messageTypeSpecific;
        meta.new_correction = meta.old_correction;
        meta.new_note = meta.old_note;
        if (!port_roles.apply().hit) {
            drop_packet();
            exit;
        }
        send_to_port(meta.out_port);
        if (!hdr.ptp.isValid()) {
            if (istd.parser_error != error.NoError) {
                anomalies.count(0);
            }
            exit;
        }
        messages.count(((bit<8>) meta.direction << 4) | (bit<8>) hdr.ptp.messageType);
        if (!meta.is_event) {
            exit;
        }
        domains.apply();
        if (!meta.served) {
            exit;
        }

        // The clock counts microseconds; the note keeps its low 32 bits,
        // which wrap after about 71 minutes, far beyond any residence.
        bit<32> now = ((TimestampUint_t) istd.timestamp)[31:0];
        if (meta.direction == Direction.FROM_NETWORK) {
            hdr.ptp.messageTypeSpecific = now;
        } else {
            bit<32> residence_us = now - hdr.ptp.messageTypeSpecific;
            int<64> correction = (int<64>) hdr.ptp.correctionField;
            correction = correction + scaled_ns((bit<64>) residence_us * 1000)
                         + ((int<64>) meta.asymmetry_ns << 16);
            // A negative correction means the note was not ours, or the
            // asymmetry outweighs the residence: count it and send it on.
            if (correction < 0) {
                anomalies.count(1);
            }
            // More than a second of residence: the note was stale.
            if (residence_us > 1000000) {
                anomalies.count(2);
            }
            hdr.ptp.correctionField = (bit<64>) correction;
            hdr.ptp.messageTypeSpecific = 0;
        }

        // IPv4 may carry no UDP checksum: then there is nothing to mend.
        if (hdr.udp.isValid() && (hdr.ipv6.isValid() || hdr.udp.checksum != 0)) {
            meta.new_correction = hdr.ptp.correctionField;
            meta.new_note = hdr.ptp.messageTypeSpecific;
        }
    }
}

control PtpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() udp_ck;
    apply {
        // Unchanged words cancel out; without UDP the result is not sent.
        udp_ck.set_state(~hdr.udp.checksum);
        udp_ck.subtract({ meta.old_correction, meta.old_note });
        udp_ck.add({ meta.new_correction, meta.new_note });
        hdr.udp.checksum = udp_ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.ptp);
        pkt.emit(hdr.origin);
    }
}

PNA_NIC(PtpParser(), PtpControl(), PtpDeparser()) main;
