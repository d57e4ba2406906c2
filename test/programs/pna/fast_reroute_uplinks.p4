// Fast reroute on the NIC of a host wired to two top-of-rack switches. Each
// route the host sends on names a primary and a backup uplink with the
// next hop's MAC address on each. The switches send single-hop BFD
// control packets (UDP port 3784, TTL 255) every few milliseconds; the NIC
// notes, per uplink, when it last heard one. A route whose primary uplink
// has been silent for longer than the detection time takes its backup at
// once, without waiting for the host's routing daemon to notice; when the
// primary speaks again, traffic goes back. What comes in from the uplinks
// goes to the host, the BFD packets included, so that the sessions stay up.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> BFD_PORT = 3784;

const PortId_t HOST_PORT = (PortId_t)32w0xf0;

typedef bit<2> Uplink_t;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
}

struct route_t {
    Uplink_t primary;
    bit<48>  primaryMac;
    Uplink_t backup;
    bit<48>  backupMac;
}

struct metadata_t {
    route_t route;
    bool    routed;
    bit<32> detectTime;
}

parser FrrParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition accept;
    }
}

control FrrControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    // When each uplink's last BFD packet came, in microseconds; 0: never.
    Register<bit<32>, Uplink_t>(4) lastHeard;
    Counter<bit<32>, Uplink_t>(4, PNA_CounterType_t.PACKETS_AND_BYTES) sentOnBackup;

    action set_detect_time(bit<32> microseconds) {
        meta.detectTime = microseconds;
    }
    table settings {
        actions = { set_detect_time; }
        default_action = set_detect_time(150000);
    }

    action via(Uplink_t primary, bit<48> primaryMac, Uplink_t backup, bit<48> backupMac) {
        meta.routed = true;
        meta.route = { primary, primaryMac, backup, backupMac };
    }
    action no_route() {
        meta.routed = false;
    }
    table routes {
        key = { hdr.ipv4.dstAddr : lpm; }
        actions = { via; no_route; }
        const default_action = no_route();
        size = 2048;
    }

    action leave_on(Uplink_t uplink, bit<48> nextMac) {
        hdr.ethernet.dstAddr = nextMac;
        send_to_port((PortId_t)(PortIdUint_t)uplink);
    }

    apply {
        bit<32> now = (bit<32>)(TimestampUint_t)istd.timestamp;
        if (istd.input_port != HOST_PORT) {
            Uplink_t uplink = (Uplink_t)(PortIdUint_t)istd.input_port;
            if (hdr.udp.isValid() && hdr.udp.dstPort == BFD_PORT && hdr.ipv4.ttl == 255) {
                // A value of 0 means silence, so a packet at time 0 counts as 1.
                lastHeard.write(uplink, now == 0 ? 1 : now);
            }
            send_to_port(HOST_PORT);
            return;
        }
        if (!hdr.ipv4.isValid()) {
            drop_packet();
            return;
        }
        settings.apply();
        routes.apply();
        if (!meta.routed) {
            drop_packet();
            return;
        }
        bit<32> heard = lastHeard.read(meta.route.primary);
        if (heard != 0 && now - heard <= meta.detectTime) {
            leave_on(meta.route.primary, meta.route.primaryMac);
        } else {
            leave_on(meta.route.backup, meta.route.backupMac);
            sentOnBackup.count(meta.route.backup);
        }
    }
}

control FrrDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(FrrParser(), FrrControl(), FrrDeparser()) main;
