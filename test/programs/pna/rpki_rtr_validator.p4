// A guard for the RPKI-to-Router sessions of an edge router, on its PNA
// NIC: the router learns validated prefix origins from its RPKI caches
// over TCP port 323 (or the ports the operator adds to a value set, for
// caches behind a proxy). Segments from a cache carry a run of PDUs, each
// with a version, a type, a session id and a length; a full segment holds
// mostly IPv4 prefix PDUs of 20 bytes, of which the NIC reads up to four.
// Segments from an address that is no configured cache are dropped. The
// NIC checks what would make the router's RTR client reset the session:
// an unknown version, a PDU length that is not its type's, a session id
// that is not the one the cache gave in its Cache Response, and IPv4
// prefixes whose maximum length is below the prefix length or above 32.
// Such segments go to the slow path for the client's error report;
// Serial Notify PDUs, which a faulty cache can send in a loop, are
// policed. The rest goes to the router's RTR core.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> RTR_PORT = 323;
const PortId_t NETWORK = (PortId_t) 32w0;
const PortId_t RTR_CORE = (PortId_t) 32w2;
const PortId_t SLOW_PATH = (PortId_t) 32w0xfffffffe;
const bit<32> CACHES = 16;

enum bit<8> pdu_type_t {
    SERIAL_NOTIFY = 0, SERIAL_QUERY = 1, RESET_QUERY = 2, CACHE_RESPONSE = 3,
    IPV4_PREFIX = 4, IPV6_PREFIX = 6, END_OF_DATA = 7, CACHE_RESET = 8,
    ROUTER_KEY = 9, ERROR_REPORT = 10
}

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> protocol;
    bit<16> csum; bit<32> src; bit<32> dst;
}
header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seq; bit<32> ack;
    bit<4> dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> csum; bit<16> urgent;
}
header pdu_t { bit<8> version; pdu_type_t pduType; bit<16> session; bit<32> length; }
header ipv4_prefix_t {
    bit<8> version; pdu_type_t pduType; bit<16> zero; bit<32> length;
    bit<8> flags; bit<8> prefixLen; bit<8> maxLen; bit<8> zero2;
    bit<32> prefix; bit<32> asn;
}

struct headers_t {
    ethernet_t       eth;
    ipv4_t           ipv4;
    tcp_t            tcp;
    pdu_t            pdu;
    ipv4_prefix_t[4] v4;
}

struct metadata_t {
    bool    malformed;
    bit<32> cache;
    bit<16> remaining;
}

parser RtrParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(4) proxied_ports;

    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.frag, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): tcp;
            default: accept;
        }
    }
    state tcp {
        pkt.extract(hdr.tcp);
        transition select(hdr.tcp.srcPort) {
            RTR_PORT: payload;
            proxied_ports: payload;
            default: accept;
        }
    }
    state payload {
        transition select(hdr.tcp.dataOffset, hdr.ipv4.totalLen) {
            (_, 40): accept;
            (5, _): pdus_start;
            default: accept;
        }
    }
    state pdus_start {
        meta.remaining = hdr.ipv4.totalLen - 40;
        transition pdus;
    }
    state pdus {
        // What is left of the segment once the prefixes read are gone.
        transition select(meta.remaining) {
            0: accept;
            default: pdu_kind;
        }
    }
    state pdu_kind {
        transition select(pkt.lookahead<bit<16>>()) {
            0x0004 &&& 0xfeff: prefix;   // versions 0 and 1
            default: other;
        }
    }
    state prefix {
        pkt.extract(hdr.v4.next);
        meta.remaining = meta.remaining - 20;
        transition select(hdr.v4.lastIndex) {
            3: accept;
            default: pdus;
        }
    }
    state other {
        pkt.extract(hdr.pdu);
        transition accept;
    }
}

control PrefixCheck(in ipv4_prefix_t p, inout metadata_t meta) {
    apply {
        if (p.isValid()) {
            if (p.length != 20 || p.prefixLen > p.maxLen || p.maxLen > 32) {
                meta.malformed = true;
            }
        }
    }
}

control RtrControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<16>, bit<32>>(CACHES) sessions;
    Register<bit<1>, bit<32>>(CACHES) session_known;
    Meter<bit<32>>(CACHES, PNA_MeterType_t.PACKETS) notify_meter;
    Counter<bit<64>, bit<32>>(CACHES, PNA_CounterType_t.PACKETS) resets_avoided;
    PrefixCheck() check0;
    PrefixCheck() check1;
    PrefixCheck() check2;
    PrefixCheck() check3;

    action cache(bit<32> index) { meta.cache = index; }
    action not_a_cache() { drop_packet(); }
    table caches {
        key = { hdr.ipv4.src: exact; }
        actions = { cache; not_a_cache; }
        const default_action = not_a_cache();
        size = CACHES;
    }

    action ok() { }
    action bad() { meta.malformed = true; }
    // The lengths of the fixed-size PDUs, for versions 0 and 1.
    table pdu_lengths {
        key = {
            hdr.pdu.version: range;
            hdr.pdu.pduType: exact;
            hdr.pdu.length: exact;
        }
        actions = { ok; bad; }
        const default_action = bad();
        const entries = {
            (0 .. 1, pdu_type_t.SERIAL_NOTIFY, 12): ok();
            (0 .. 1, pdu_type_t.CACHE_RESPONSE, 8): ok();
            (0 .. 1, pdu_type_t.IPV6_PREFIX, 32): ok();
            (0, pdu_type_t.END_OF_DATA, 12): ok();
            (1, pdu_type_t.END_OF_DATA, 24): ok();
            (0 .. 1, pdu_type_t.CACHE_RESET, 8): ok();
        }
    }

    apply {
        if (!hdr.v4[0].isValid() && !hdr.pdu.isValid()) {
            send_to_port(hdr.tcp.isValid() && hdr.tcp.srcPort == RTR_PORT ? RTR_CORE : NETWORK);
            exit;
        }
        meta.malformed = false;
        if (caches.apply().miss) {
            exit;
        }
        check0.apply(hdr.v4[0], meta);
        check1.apply(hdr.v4[1], meta);
        check2.apply(hdr.v4[2], meta);
        check3.apply(hdr.v4[3], meta);
        if (hdr.pdu.isValid()) {
            pdu_lengths.apply();
            bit<16> session = sessions.read(meta.cache);
            bit<1> known = session_known.read(meta.cache);
            if (hdr.pdu.pduType == pdu_type_t.CACHE_RESPONSE && !meta.malformed) {
                sessions.write(meta.cache, hdr.pdu.session);
                session_known.write(meta.cache, 1);
            } else if (known == 1 && hdr.pdu.session != session &&
                       (hdr.pdu.pduType == pdu_type_t.SERIAL_NOTIFY ||
                        hdr.pdu.pduType == pdu_type_t.END_OF_DATA)) {
                meta.malformed = true;
            }
            if (hdr.pdu.pduType == pdu_type_t.SERIAL_NOTIFY &&
                notify_meter.execute(meta.cache) == PNA_MeterColor_t.RED) {
                drop_packet();
                exit;
            }
        }
        if (meta.malformed) {
            resets_avoided.count(meta.cache);
            send_to_port(SLOW_PATH);
        } else {
            send_to_port(RTR_CORE);
        }
    }
}

control RtrDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.v4);
        pkt.emit(hdr.pdu);
    }
}

PNA_NIC(RtrParser(), RtrControl(), RtrDeparser()) main;
