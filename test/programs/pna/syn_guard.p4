// A SYN-flood guard for a provider edge on the PNA NIC: customer traffic
// arrives with two VLAN tags (service and customer, a header stack); each
// service has a SYN budget per window that the controller sets; a hash of
// the source address picks a register cell that counts the SYNs seen in the
// current window, and a source over budget goes to the scrubbing port with
// its tags rewritten. Verdicts are counted, and the time window comes from
// the packet's timestamp.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_QINQ = 0x88a8;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  TCP_SYN = 0x02;
const bit<8>  TCP_ACK = 0x10;
const bit<12> SCRUB_VLAN = 4000;
const PortId_t SCRUB_PORT = (PortId_t) 32w30;

enum bit<8> Verdict {
    PASS = 0,
    SCRUB = 1,
    UNKNOWN_SERVICE = 2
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

struct headers_t {
    ethernet_t ethernet;
    vlan_t[2]  tags;
    ipv4_t     ipv4;
    tcp_t      tcp;
}

struct metadata_t {
    bit<12>  service;
    bit<16>  budget;
    bit<16>  slot;
    bit<16>  epoch;
    Verdict  verdict;
    PortId_t uplink;
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_QINQ: parse_tag;
            ETHERTYPE_VLAN: parse_tag;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_tag {
        pkt.extract(hdr.tags.next);
        transition select(hdr.tags.last.etherType) {
            ETHERTYPE_VLAN: parse_tag;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.version == 4, error.ParserInvalidArgument);
        transition select(hdr.ipv4.protocol, hdr.ipv4.fragOffset) {
            (PROTO_TCP, 13w0): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition accept;
    }
}

// A SYN that opens a connection: the SYN flag without ACK.
bool opens_connection(in bit<8> flags) {
    return (flags & (TCP_SYN | TCP_ACK)) == TCP_SYN;
}

control GuardControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<8>>(4, PNA_CounterType_t.PACKETS_AND_BYTES) verdicts;
    // The target's registers hold bit strings only: a window's epoch and
    // its count are two registers of the same slots.
    Register<bit<16>, bit<16>>(4096) window_epoch;
    Register<bit<16>, bit<16>>(4096) window_syns;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) source_hash;

    action service(bit<16> budget, PortId_t uplink) {
        meta.budget = budget;
        meta.uplink = uplink;
        meta.verdict = Verdict.PASS;
    }
    action unknown_service() {
        meta.verdict = Verdict.UNKNOWN_SERVICE;
    }
    table services {
        key = {
            meta.service        : exact @name("service_vlan");
            istd.input_port     : ternary @name("port");
        }
        actions = { service; unknown_service; }
        const default_action = unknown_service();
        size = 4096;
    }

    // The scrubber learns the service from the outer tag it is sent with.
    action to_scrubber() {
        hdr.tags[0].vid = SCRUB_VLAN;
        hdr.tags[0].pcp = 3w1;
        send_to_port(SCRUB_PORT);
    }
    action to_uplink() {
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        send_to_port(meta.uplink);
    }

    apply {
        if (!hdr.tags[0].isValid() || !hdr.ipv4.isValid()) {
            verdicts.count((bit<8>) Verdict.UNKNOWN_SERVICE);
            drop_packet();
            exit;
        }
        // The outer tag names the service; a single tag is its own service.
        meta.service = hdr.tags[0].vid;
        services.apply();
        if (meta.verdict == Verdict.UNKNOWN_SERVICE) {
            verdicts.count((bit<8>) meta.verdict);
            drop_packet();
            exit;
        }

        // Windows of about 65 ms: the timestamp counts microseconds.
        meta.epoch = (bit<16>) (((TimestampUint_t) istd.timestamp) >> 16);
        if (hdr.tcp.isValid() && opens_connection(hdr.tcp.flags)) {
            meta.slot = source_hash.get_hash(16w0,
                { hdr.ipv4.srcAddr, meta.service }, 16w4096);
            bit<16> syns = window_syns.read(meta.slot);
            if (window_epoch.read(meta.slot) != meta.epoch) {
                syns = 0;
                window_epoch.write(meta.slot, meta.epoch);
            }
            syns = syns |+| 1;
            window_syns.write(meta.slot, syns);
            if (syns > meta.budget) {
                meta.verdict = Verdict.SCRUB;
            }
        }

        if (meta.verdict == Verdict.SCRUB) {
            to_scrubber();
        } else {
            to_uplink();
        }
        verdicts.count((bit<8>) meta.verdict);
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // The deparser runs no conditions: the checksum is recomputed for
        // every packet and written out only with a valid IPv4 header.
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                 hdr.ipv4.totalLen, hdr.ipv4.identification,
                 hdr.ipv4.flags, hdr.ipv4.fragOffset,
                 hdr.ipv4.ttl, hdr.ipv4.protocol,
                 hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.tags);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
