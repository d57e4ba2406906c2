// A zone-based stateful firewall on the PNA NIC. Every port (and VLAN)
// belongs to a zone, trusted or not; a rule table of ternary, optional and
// range keys, with priorities from the table's properties, decides per zone
// pair whether a new connection may start. The connection table learns
// each connection on its first packet (add_entry on a miss) and caches the
// verdict: only a trusted zone, where the rules permit it, opens one, and a
// refused one is cached with a short expiry. A closing TCP segment moves
// its entry to a short expiry profile. Denied packets are mirrored to a
// logging session and dropped; packets are counted per zone and verdict,
// and a register keeps how many connections each zone opened.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_ICMP = 1;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

const bit<8> TCP_FIN = 0x01;
const bit<8> TCP_SYN = 0x02;
const bit<8> TCP_RST = 0x04;
const bit<8> TCP_ACK = 0x10;

// Expiry profiles the controller configures: open connections live long,
// closing ones a few seconds, refused ones a little longer.
const ExpireTimeProfileId_t EXPIRE_OPEN = (ExpireTimeProfileId_t) 1;
const ExpireTimeProfileId_t EXPIRE_CLOSING = (ExpireTimeProfileId_t) 2;
const ExpireTimeProfileId_t EXPIRE_REFUSED = (ExpireTimeProfileId_t) 3;

const MirrorSlotId_t LOG_SLOT = (MirrorSlotId_t) 1;
const MirrorSessionId_t LOG_SESSION = (MirrorSessionId_t) 7;

typedef bit<4> ZoneId_t;

enum bit<2> Verdict_t { PASS = 0, ESTABLISHED = 1, DENIED = 2, INVALID = 3 }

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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header icmp_t {
    bit<8>  type;
    bit<8>  code;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    ipv4_t     ipv4;
    tcp_t      tcp;
    udp_t      udp;
    icmp_t     icmp;
}

// The connection key is always written initiator first, so that both
// directions of a connection find the same entry.
struct conn_key_t {
    bit<32> lowAddr;
    bit<32> highAddr;
    bit<16> lowPort;
    bit<16> highPort;
}

struct metadata_t {
    conn_key_t conn;
    bit<16>    l4SrcPort;
    bit<16>    l4DstPort;
    bit<8>     tcpFlags;
    ZoneId_t   srcZone;
    ZoneId_t   dstZone;
    ZoneId_t   ownerZone;
    bool       trusted;
    bool       mayOpen;
    bool       newConn;
    Verdict_t  verdict;
}

struct conn_params_t {
    ZoneId_t zone;
    bit<1>   allowed;
}

parser FwParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.version == 4 && hdr.ipv4.ihl == 5, error.HeaderTooShort);
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_tcp;
            (0, PROTO_UDP): parse_udp;
            (0, PROTO_ICMP): parse_icmp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        meta.l4SrcPort = hdr.tcp.srcPort;
        meta.l4DstPort = hdr.tcp.dstPort;
        meta.tcpFlags = hdr.tcp.flags;
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.l4SrcPort = hdr.udp.srcPort;
        meta.l4DstPort = hdr.udp.dstPort;
        transition accept;
    }
    state parse_icmp {
        pkt.extract(hdr.icmp);
        transition accept;
    }
}

control FwControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    // One cell per zone and verdict: zone * 4 + verdict.
    Counter<bit<64>, bit<6>>(64, PNA_CounterType_t.PACKETS_AND_BYTES) verdicts;
    Register<bit<32>, ZoneId_t>(16) opened;

    // --- Zones -----------------------------------------------------------
    action set_src_zone(ZoneId_t zone, bit<1> trusted) {
        meta.srcZone = zone;
        meta.trusted = trusted == 1;
    }
    action unknown_port() {
        meta.srcZone = 0;
        meta.trusted = false;
    }
    table port_zone {
        key = {
            istd.input_port : exact @name("port");
            hdr.vlan.vid    : optional @name("vlan");
        }
        actions = { set_src_zone; unknown_port; }
        const default_action = unknown_port();
        size = 256;
    }

    action set_dst_zone(ZoneId_t zone, PortId_t port, bit<48> dmac) {
        meta.dstZone = zone;
        hdr.ethernet.dstAddr = dmac;
        send_to_port(port);
    }
    action unreachable() {
        meta.verdict = Verdict_t.DENIED;
    }
    table route {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { set_dst_zone; unreachable; }
        const default_action = unreachable();
        size = 2048;
    }

    // --- Rules for packets outside a known connection --------------------
    action permit() {
        meta.mayOpen = true;
    }
    action deny() {
        meta.mayOpen = false;
    }
    action reject_invalid() {
        meta.mayOpen = false;
        meta.verdict = Verdict_t.INVALID;
    }
    @noWarn("ignore-prop")
    table rules {
        key = {
            meta.srcZone       : ternary @name("from");
            meta.dstZone       : exact @name("to");
            hdr.ipv4.srcAddr   : ternary @name("src");
            hdr.ipv4.protocol  : optional @name("proto");
            meta.l4DstPort     : range @name("port");
        }
        actions = { permit; deny; reject_invalid; }
        const default_action = deny();
        // The first rule listed wins; the controller inserts its own rules
        // with priorities in between.
        largest_priority_wins = false;
        priority_delta = 10;
        entries = {
            (0, 0, _, _, _) : reject_invalid();
            (1, 2, _, PROTO_TCP, 16w22 .. 16w22) : permit();
            (1, 2, 32w0x0a000000 &&& 32w0xff000000, PROTO_TCP, 16w443 .. 16w443) : permit();
            (_, 3, _, PROTO_UDP, 16w53 .. 16w53) : permit();
            (2, 1, _, _, 16w0 .. 16w1023) : deny();
        }
        size = 1024;
    }

    // --- Connections -------------------------------------------------------
    // The connection table caches the verdict of the rules for the whole
    // connection. The target runs no call under a condition in an action,
    // so every miss adds an entry: a connection the rules refuse is cached
    // as refused, with a short expiry, and its packets skip the rules.
    action conn_open(ZoneId_t zone, bit<1> allowed) {
        meta.ownerZone = zone;
        meta.verdict = allowed == 1 ? Verdict_t.ESTABLISHED : Verdict_t.DENIED;
        // A FIN or RST ends the connection soon; anything else keeps it.
        set_entry_expire_time((meta.tcpFlags & (TCP_FIN | TCP_RST)) != 0 ?
                              EXPIRE_CLOSING : EXPIRE_OPEN);
    }
    action conn_learn() {
        // Only a trusted side the rules permit opens a connection: with a TCP
        // SYN without ACK, or with the first datagram of a UDP flow.
        bool opening = meta.trusted && meta.mayOpen &&
                       (hdr.udp.isValid() ||
                        (meta.tcpFlags & (TCP_SYN | TCP_ACK)) == TCP_SYN);
        conn_params_t params = { zone = meta.srcZone, allowed = opening ? 1w1 : 1w0 };
        add_entry("conn_open", params, opening ? EXPIRE_OPEN : EXPIRE_REFUSED);
        meta.newConn = opening;
        meta.verdict = opening ? Verdict_t.PASS : Verdict_t.DENIED;
    }
    @noWarn("ignore-prop")
    table conn {
        key = {
            meta.conn.lowAddr  : exact @name("low_addr");
            meta.conn.highAddr : exact @name("high_addr");
            meta.conn.lowPort  : exact @name("low_port");
            meta.conn.highPort : exact @name("high_port");
            hdr.ipv4.protocol  : exact @name("proto");
        }
        actions = { @tableonly conn_open; @defaultonly conn_learn; }
        const default_action = conn_learn;
        add_on_miss = true;
        // Expired entries are reported; the controller removes them and
        // reads the connection's last state first.
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = 131072;
    }

    action count_verdict() {
        verdicts.count(((bit<6>)meta.srcZone << 2) | (bit<6>)(bit<2>)meta.verdict);
    }

    apply {
        meta.verdict = Verdict_t.PASS;
        meta.newConn = false;
        if (!hdr.ipv4.isValid() || istd.parser_error != error.NoError) {
            meta.verdict = Verdict_t.INVALID;
            count_verdict();
            drop_packet();
            return;
        }
        port_zone.apply();
        route.apply();
        if (meta.verdict == Verdict_t.DENIED) {
            count_verdict();
            drop_packet();
            return;
        }

        // Order the connection key so that either side matches.
        if (hdr.ipv4.srcAddr < hdr.ipv4.dstAddr ||
            (hdr.ipv4.srcAddr == hdr.ipv4.dstAddr && meta.l4SrcPort <= meta.l4DstPort)) {
            meta.conn = { hdr.ipv4.srcAddr, hdr.ipv4.dstAddr, meta.l4SrcPort, meta.l4DstPort };
        } else {
            meta.conn = { hdr.ipv4.dstAddr, hdr.ipv4.srcAddr, meta.l4DstPort, meta.l4SrcPort };
        }

        switch (rules.apply().action_run) {
            reject_invalid: {
                mirror_packet(LOG_SLOT, LOG_SESSION);
            }
            default: {
                // Echo traffic is judged by the rules alone.
                if (hdr.icmp.isValid()) {
                    meta.verdict = meta.mayOpen ? Verdict_t.PASS : Verdict_t.DENIED;
                } else {
                    conn.apply();
                }
            }
        }
        if (meta.verdict == Verdict_t.DENIED) {
            mirror_packet(LOG_SLOT, LOG_SESSION);
            drop_packet();
        }

        if (meta.newConn) {
            bit<32> n = opened.read(meta.srcZone);
            opened.write(meta.srcZone, n + 1);
        }
        if (meta.verdict == Verdict_t.INVALID) {
            drop_packet();
        }
        count_verdict();
    }
}

control FwDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.icmp);
    }
}

PNA_NIC(FwParser(), FwControl(), FwDeparser()) main;
