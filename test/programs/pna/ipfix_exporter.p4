// A flow meter and IPFIX exporter on the PNA NIC. Each IPv4 flow (its
// five-tuple, seen from the host's side so that both directions share a
// record) owns a slot of the flow cache, held in registers: the flow's
// fingerprint, its counts and the times of its first and last packet. A
// record is exported when its flow ends (FIN or RST), when it has been
// active longer than the active timeout, or when another flow takes its
// slot. The packet that closes the record carries it to the collector: it
// is wrapped in IP and UDP to the collector, an IPFIX message header with a
// running sequence number, and a data set of one record, followed by the
// packet itself as its header section. The packet also goes on to where it
// was going through the forwarding mirror session. Exports are counted by
// reason; what is metered at all is chosen by constant rules.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<16> IPFIX_PORT = 4739;
const bit<16> IPFIX_VERSION = 10;
const bit<16> TEMPLATE_ID = 256;

#define CACHE_SLOTS 2048
typedef bit<11> Slot_t;

// Lengths of what the export puts in front of the packet.
const bit<16> RECORD_LEN = 44;
const bit<16> SET_LEN = 4 + RECORD_LEN;
const bit<16> MESSAGE_LEN = 16 + SET_LEN;
const bit<16> OUTER_LEN = 20 + 8 + MESSAGE_LEN;

const MirrorSlotId_t FORWARD_SLOT = (MirrorSlotId_t) 0;
const MirrorSessionId_t FORWARD_SESSION = (MirrorSessionId_t) 2;

enum bit<2> Export_t {
    NONE      = 0,
    FLOW_END  = 1,
    ACTIVE    = 2,
    EVICTED   = 3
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header tcp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

header ipfix_message_t {
    bit<16> version;
    bit<16> length;
    bit<32> exportTime;
    bit<32> sequence;
    bit<32> domain;
}

header ipfix_set_t {
    bit<16> setId;
    bit<16> length;
}

header ipfix_record_t {
    bit<32> srcAddr;
    bit<32> dstAddr;
    bit<16> srcPort;
    bit<16> dstPort;
    bit<8>  protocol;
    bit<8>  tcpFlags;
    bit<16> reserved;
    bit<64> packets;
    bit<64> octets;
    bit<32> startTime;
    bit<32> endTime;
}

struct headers_t {
    ethernet_t      outer_ethernet;
    ipv4_t          outer_ipv4;
    udp_t           outer_udp;
    ipfix_message_t message;
    ipfix_set_t     set;
    ipfix_record_t  record;
    ethernet_t      ethernet;
    ipv4_t          ipv4;
    tcp_t           tcp;
    udp_t           udp;
}

struct flow_key_t {
    bit<32> local;
    bit<32> remote;
    bit<16> localPort;
    bit<16> remotePort;
    bit<8>  protocol;
}

// One cache slot: everything about the flow that the export needs besides
// its key.
struct flow_stats_t {
    bit<32> packets;
    bit<32> octets;
    bit<32> first;
    bit<32> last;
}

struct metadata_t {
    flow_key_t key;
    bit<16>    srcPort;
    bit<16>    dstPort;
    bit<8>     tcpFlags;
    bool       metered;
    bool       fromNet;
    bit<32>    activeTimeout;
    Export_t   export;
}

parser IpfixParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (0, PROTO_TCP): parse_tcp;
            (0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        meta.srcPort = hdr.tcp.srcPort;
        meta.dstPort = hdr.tcp.dstPort;
        meta.tcpFlags = hdr.tcp.flags;
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.srcPort = hdr.udp.srcPort;
        meta.dstPort = hdr.udp.dstPort;
        transition accept;
    }
}

// The five-tuple as seen from the host, whichever way the packet goes.
control FlowKey(in ipv4_t ip, in bit<16> sport, in bit<16> dport,
                in bool from_net, out flow_key_t key) {
    apply {
        key.local = SelectByDirection(from_net, ip.dstAddr, ip.srcAddr);
        key.remote = SelectByDirection(from_net, ip.srcAddr, ip.dstAddr);
        key.localPort = SelectByDirection(from_net, dport, sport);
        key.remotePort = SelectByDirection(from_net, sport, dport);
        key.protocol = ip.protocol;
    }
}

control IpfixControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    FlowKey() flow_key;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) slot_hash;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC16_CUSTOM) print_hash;
    Register<bit<32>, Slot_t>(CACHE_SLOTS) fingerprints;
    // A register cell holds one value, so each part of a record has its own.
    Register<bit<32>, Slot_t>(CACHE_SLOTS) packets;
    Register<bit<32>, Slot_t>(CACHE_SLOTS) octets;
    Register<bit<32>, Slot_t>(CACHE_SLOTS) first_seen;
    Register<bit<32>, Slot_t>(CACHE_SLOTS) last_seen;
    Register<bit<32>, Slot_t>(CACHE_SLOTS) key_local;
    Register<bit<32>, Slot_t>(CACHE_SLOTS) key_remote;
    Register<bit<32>, Slot_t>(CACHE_SLOTS) key_ports;
    Register<bit<8>, Slot_t>(CACHE_SLOTS) key_protocol;
    Register<bit<8>, Slot_t>(CACHE_SLOTS) flags_seen;
    Register<bit<32>, bit<1>>(1) sequence;
    Counter<bit<64>, Export_t>(4, PNA_CounterType_t.PACKETS) exports;

    action network_port() {
        meta.fromNet = true;
    }
    table uplinks {
        key = { istd.input_port : exact @name("port"); }
        actions = { network_port; NoAction; }
        const default_action = NoAction();
        size = 16;
    }

    action save(in Slot_t slot, in flow_stats_t s, in bit<8> seen, in flow_key_t k) {
        packets.write(slot, s.packets);
        octets.write(slot, s.octets);
        first_seen.write(slot, s.first);
        last_seen.write(slot, s.last);
        flags_seen.write(slot, seen);
        key_local.write(slot, k.local);
        key_remote.write(slot, k.remote);
        key_ports.write(slot, k.localPort ++ k.remotePort);
        key_protocol.write(slot, k.protocol);
    }

    // --- What is metered -------------------------------------------------
    action meter(bit<32> active_timeout) {
        meta.metered = true;
        meta.activeTimeout = active_timeout;
    }
    action skip() {
        meta.metered = false;
    }
    table selection {
        key = {
            meta.key.protocol  : exact @name("proto");
            meta.key.localPort : range @name("local_port");
            meta.key.remote    : ternary @name("remote");
        }
        actions = { meter; skip; }
        const default_action = meter(60000000);
        // The collector's own traffic is never metered; DNS flows are short
        // and exported sooner.
        const entries = {
            (PROTO_UDP, 0 .. 65535, 32w0x0a0000fe &&& 32w0xffffffff) : skip();
            (PROTO_UDP, 53 .. 53, _) : meter(5000000);
            (PROTO_TCP, 0 .. 1023, _) : meter(30000000);
        }
    }

    // --- Forwarding ------------------------------------------------------
    action forward(PortId_t port) {
        send_to_port(port);
    }
    table routes {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { forward; }
        const default_action = forward((PortId_t)32w0);
        size = 1024;
    }

    // --- The export ----------------------------------------------------------
    action collector(bit<48> dmac, bit<48> smac, bit<32> src, bit<32> dst,
                     bit<16> sport, bit<32> domain, PortId_t port) {
        hdr.outer_ethernet.setValid();
        hdr.outer_ethernet = { dmac, smac, ETHERTYPE_IPV4 };
        hdr.outer_ipv4.setValid();
        hdr.outer_ipv4 = { 4, 5, 0, 0, OUTER_LEN + hdr.ipv4.totalLen, 0,
                           2, 0, 64, PROTO_UDP, 0, src, dst };
        hdr.outer_udp.setValid();
        hdr.outer_udp.srcPort = sport;
        hdr.outer_udp.dstPort = IPFIX_PORT;
        hdr.outer_udp.length = 8 + MESSAGE_LEN + hdr.ipv4.totalLen;
        hdr.outer_udp.checksum = 0;
        hdr.message.setValid();
        hdr.message.version = IPFIX_VERSION;
        hdr.message.length = MESSAGE_LEN + hdr.ipv4.totalLen;
        hdr.message.domain = domain;
        send_to_port(port);
    }
    table collectors {
        key = { meta.export : exact @name("reason"); }
        actions = { collector; NoAction; }
        const default_action = NoAction();
        size = 4;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            send_to_port((PortId_t)32w0);
            return;
        }
        routes.apply();
        meta.fromNet = false;
        uplinks.apply();
        flow_key.apply(hdr.ipv4, meta.srcPort, meta.dstPort, meta.fromNet, meta.key);
        selection.apply();
        if (!meta.metered) {
            return;
        }

        bit<32> now = (bit<32>)(bit<64>)istd.timestamp;
        Slot_t slot = (Slot_t)slot_hash.get_hash(16w0, meta.key, (bit<16>)CACHE_SLOTS);
        bit<32> print = print_hash.get_hash(meta.key) | 1;
        bit<32> stored = fingerprints.read(slot);
        flow_stats_t s = { packets.read(slot), octets.read(slot),
                           first_seen.read(slot), last_seen.read(slot) };
        bit<8> seen = flags_seen.read(slot);
        bit<32> stored_ports = key_ports.read(slot);
        flow_key_t old_key = { key_local.read(slot), key_remote.read(slot),
                               stored_ports[31:16], stored_ports[15:0],
                               key_protocol.read(slot) };

        meta.export = Export_t.NONE;
        if (stored != print && stored != 0) {
            // Another flow held the slot: its record goes, and this packet
            // starts a new one.
            meta.export = Export_t.EVICTED;
        } else {
            if (stored == 0) {
                s = { 0, 0, now, now };
                seen = 0;
                old_key = meta.key;
            }
            s.packets = s.packets + 1;
            s.octets = s.octets |+| (bit<32>)hdr.ipv4.totalLen;
            s.last = now;
            seen = seen | meta.tcpFlags;
            if ((meta.tcpFlags & 0x05) != 0) {
                meta.export = Export_t.FLOW_END;
            } else if (now - s.first > meta.activeTimeout) {
                meta.export = Export_t.ACTIVE;
            }
        }

        if (meta.export == Export_t.NONE) {
            fingerprints.write(slot, print);
            save(slot, s, seen, old_key);
            return;
        }

        exports.count(meta.export);
        hdr.record.setValid();
        hdr.record.srcAddr = old_key.local;
        hdr.record.dstAddr = old_key.remote;
        hdr.record.srcPort = old_key.localPort;
        hdr.record.dstPort = old_key.remotePort;
        hdr.record.protocol = old_key.protocol;
        hdr.record.tcpFlags = seen;
        hdr.record.reserved = 0;
        hdr.record.packets = (bit<64>)s.packets;
        hdr.record.octets = (bit<64>)s.octets;
        hdr.record.startTime = s.first;
        hdr.record.endTime = s.last;
        hdr.set.setValid();
        hdr.set.setId = TEMPLATE_ID;
        hdr.set.length = SET_LEN;

        if (meta.export == Export_t.EVICTED) {
            // The new flow takes the slot with this packet counted.
            fingerprints.write(slot, print);
            save(slot, { 1, (bit<32>)hdr.ipv4.totalLen, now, now }, meta.tcpFlags, meta.key);
        } else {
            fingerprints.write(slot, 0);
        }

        mirror_packet(FORWARD_SLOT, FORWARD_SESSION);
        if (collectors.apply().hit) {
            bit<32> seq = sequence.read(0);
            hdr.message.sequence = seq;
            hdr.message.exportTime = now;
            sequence.write(0, seq + 1);
        } else {
            hdr.record.setInvalid();
            hdr.set.setInvalid();
        }
    }
}

control IpfixDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // Without an export the sum lands in a header that is not emitted.
        ck.clear();
        ck.add({hdr.outer_ipv4.version, hdr.outer_ipv4.ihl,
                hdr.outer_ipv4.dscp, hdr.outer_ipv4.ecn,
                hdr.outer_ipv4.totalLen, hdr.outer_ipv4.identification,
                hdr.outer_ipv4.flags, hdr.outer_ipv4.fragOffset,
                hdr.outer_ipv4.ttl, hdr.outer_ipv4.protocol,
                hdr.outer_ipv4.srcAddr, hdr.outer_ipv4.dstAddr});
        hdr.outer_ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.outer_ethernet);
        pkt.emit(hdr.outer_ipv4);
        pkt.emit(hdr.outer_udp);
        pkt.emit(hdr.message);
        pkt.emit(hdr.set);
        pkt.emit(hdr.record);
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(IpfixParser(), IpfixControl(), IpfixDeparser()) main;
