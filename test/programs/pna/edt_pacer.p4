// Earliest-departure-time pacing of a server's outgoing flows, on its NIC.
// The host's stack leaves each frame's pacing to the NIC: a table sorts
// the frames the host sends into pacing classes (by source port, DSCP and
// destination), each with a rate, given as the microseconds that 1024
// bytes take, and a horizon. A class keeps the time at which its next
// frame may leave; a frame leaves at the later of that time and now, and
// pushes the class's time on by its own length at the class's rate. A
// frame that would have to wait longer than the horizon is dropped, the
// way a fair-queue pacer drops beyond its horizon. The departure time goes
// to the uplink's launch-time scheduler in a descriptor in front of the
// frame, which the MAC strips. Each uplink has its own pacer, a copy of
// one control sized by its constructor argument. Frames from the network
// go to the host untouched.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_LAUNCH = 0x88b6;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
const PortId_t UPLINK_A = (PortId_t)32w0;
const PortId_t UPLINK_B = (PortId_t)32w1;

typedef bit<8> PaceClass_t;

header launch_t {
    bit<64> departure;
    PaceClass_t paceClass;
    bit<8>  reserved;
    bit<16> etherType;
}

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

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t ethernet;
    launch_t   launch;
    ipv4_t     ipv4;
    ports_t    ports;
}

struct metadata_t {
    PaceClass_t paceClass;
    bit<32>     usPerKiB;
    bit<32>     horizon;
    bool        paced;
    bool        uplinkB;
}

parser PacerParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_ports;
            (5, 0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

// The departure times of one uplink's classes.
control Pacer(inout headers_t hdr, in metadata_t meta, in bit<64> now,
              in bit<32> frameBytes)(bit<32> classes) {
    @name("next_departure") Register<bit<64>, PaceClass_t>(classes) nextDeparture;
    Counter<bit<32>, PaceClass_t>(classes, PNA_CounterType_t.PACKETS_AND_BYTES) overHorizon;

    apply {
        bit<64> next = nextDeparture.read(meta.paceClass);
        bit<64> departure = now;
        if (next > now) {
            departure = next;
        }
        if (departure - now > (bit<64>)meta.horizon) {
            overHorizon.count(meta.paceClass);
            drop_packet();
        } else {
            bit<64> cost = ((bit<64>)frameBytes * (bit<64>)meta.usPerKiB) >> 10;
            nextDeparture.write(meta.paceClass, departure + cost);
            hdr.launch.setValid();
            hdr.launch.departure = departure;
            hdr.launch.paceClass = meta.paceClass;
            hdr.launch.reserved = 0;
            hdr.launch.etherType = hdr.ethernet.etherType;
            hdr.ethernet.etherType = ETHERTYPE_LAUNCH;
        }
    }
}

control PacerControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) classHits;
    Pacer(256) pacerA;
    Pacer(64) pacerB;

    action pace(PaceClass_t cls, bit<32> us_per_kib, bit<32> horizon_us, bit<1> uplink) {
        meta.paceClass = cls;
        meta.usPerKiB = us_per_kib;
        meta.horizon = horizon_us;
        meta.paced = true;
        meta.uplinkB = uplink == 1;
        classHits.count();
    }
    action unpaced(bit<1> uplink) {
        meta.uplinkB = uplink == 1;
        classHits.count();
    }
    @name("pace_classes") table paceClasses {
        key = {
            hdr.ports.srcPort : ternary @name("sport");
            hdr.ipv4.dscp     : ternary @name("dscp");
            hdr.ipv4.dstAddr  : ternary @name("dst");
        }
        actions = { pace; unpaced; }
        default_action = unpaced(0);
        pna_direct_counter = classHits;
        size = 512;
    }

    apply {
        if (istd.input_port != HOST_VPORT) {
            send_to_port(HOST_VPORT);
            exit;
        }
        if (!hdr.ipv4.isValid()) {
            send_to_port(UPLINK_A);
            exit;
        }
        paceClasses.apply();
        bit<64> now = (bit<64>)istd.timestamp;
        // The frame on the wire: the Ethernet header, the IP packet, the FCS.
        bit<32> frameBytes = (bit<32>)hdr.ipv4.totalLen + 18;
        if (meta.uplinkB) {
            send_to_port(UPLINK_B);
            if (meta.paced) {
                pacerB.apply(hdr, meta, now, frameBytes);
            }
        } else {
            send_to_port(UPLINK_A);
            if (meta.paced) {
                pacerA.apply(hdr, meta, now, frameBytes);
            }
        }
    }
}

control PacerDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(PacerParser(), PacerControl(), PacerDeparser()) main;
