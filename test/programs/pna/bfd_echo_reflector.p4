// A BFD echo reflector on the NIC of a router. A neighbour in echo mode
// sends UDP 3785 packets addressed to itself, which the router only has to
// route straight back: the NIC takes frames to one of the router's MACs (a
// parser value set), checks that they come from one hop away (TTL or hop
// limit 255), gives them the neighbour's MAC as destination and the
// interface's as source, lowers the TTL (the IPv4 header checksum, checked
// in the parser, is updated incrementally in the deparser) and sends them
// out of the port they came in on. Echoes in the BFD control format
// (unaffiliated echo) carry the neighbour's discriminator.
//
// Echo mode is enabled per interface (port and VLAN). Each session has a
// direct counter, a meter that caps the reflected rate, and registers with
// the last arrival time and the count of echoes that came faster than the
// required minimum interval, for the routing daemon to read. Echoes of
// unknown neighbours are reflected too, counted in a hashed register. The
// router's own returning echoes, BFD control packets and malformed echoes
// go to the daemon behind a punt header saying why and for which session.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_PUNT = 0x88b7;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_BFD_CONTROL = 3784;
const bit<16> PORT_BFD_ECHO = 3785;
const bit<16> PORT_BFD_MULTIHOP = 4784;

const PortId_t DAEMON_VPORT = (PortId_t) 32w0x100;
const PortId_t SINK_VPORT = (PortId_t) 32w0x1ff;

typedef bit<12> Session_t;
enum bit<8> Punt_t { NONE = 0, OWN_ECHO = 1, CONTROL = 2, MALFORMED = 3, NOT_ENABLED = 4 }

error { BadIpv4Checksum }

header punt_t { bit<8> reason; bit<8> ifIndex; bit<16> session; bit<16> etherType; }
header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }
header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  tos;    bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}
header ipv6_t {
    bit<4> version; bit<8> trafficClass; bit<20> flowLabel;
    bit<16> payloadLen; bit<8> nextHdr; bit<8> hopLimit;
    bit<128> srcAddr; bit<128> dstAddr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }

// The BFD control packet format, which unaffiliated echo packets reuse.
header bfd_t {
    bit<3>  version; bit<5> diag; bit<2> state;
    bit<1>  poll; bit<1> final; bit<1> cpi; bit<1> authPresent; bit<1> demand; bit<1> multipoint;
    bit<8>  detectMult; bit<8> length;
    bit<32> myDisc; bit<32> yourDisc;
    bit<32> desiredMinTx; bit<32> requiredMinRx; bit<32> requiredMinEchoRx;
}

struct headers_t {
    punt_t     punt;
    ethernet_t ethernet;
    vlan_t     vlan;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
    udp_t      udp;
    bfd_t      bfd;
}

struct metadata_t {
    bit<8>   origTtl;
    bit<12>  vid;
    bit<128> srcAddr;        // IPv4 ones zero-extended
    bit<128> dstAddr;
    bool     echo;
    bool     bfdControl;
}

parser EchoParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    value_set<bit<48>>(8) router_macs;
    InternetChecksum() ipv4_sum;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.dstAddr) {
            router_macs: parse_ethertype;
            default: accept;
        }
    }
    state parse_ethertype {
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.vid = hdr.vlan.vid;
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.origTtl = hdr.ipv4.ttl;
        ipv4_sum.clear();
        ipv4_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                       hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                       hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                       hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        verify(ipv4_sum.get() == 0, error.BadIpv4Checksum);
        meta.srcAddr = (bit<128>) hdr.ipv4.srcAddr;
        meta.dstAddr = (bit<128>) hdr.ipv4.dstAddr;
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.srcAddr = hdr.ipv6.srcAddr;
        meta.dstAddr = hdr.ipv6.dstAddr;
        transition select(hdr.ipv6.nextHdr) { PROTO_UDP: parse_udp; default: accept; }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort, hdr.udp.length) {
            (PORT_BFD_ECHO, 32 .. 0xffff): parse_bfd_echo;
            (PORT_BFD_ECHO, _): opaque_echo;
            (PORT_BFD_CONTROL, _): bfd_control;
            (PORT_BFD_MULTIHOP, _): bfd_control;
            default: accept;
        }
    }
    state opaque_echo { meta.echo = true; transition accept; }
    state parse_bfd_echo { meta.echo = true; pkt.extract(hdr.bfd); transition accept; }
    state bfd_control { meta.bfdControl = true; transition accept; }
}

control EchoControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) session_echoes;
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) format_verdicts;
    Meter<Session_t>(4096, PNA_MeterType_t.PACKETS) reflect_rate;
    Register<bit<32>, Session_t>(4096) last_arrival;
    Register<bit<32>, Session_t>(4096) early_echoes;
    Register<bit<32>, Session_t>(4096) capped_echoes;
    Register<bit<32>, bit<10>>(1024) unknown_peers;
    Hash<bit<10>>(PNA_HashAlgorithm_t.CRC16) peer_hash;

    bit<48> routerMac = 0;
    bit<8> ifIndex = 0;
    Session_t session = 0;
    bit<32> minIntervalUs = 0;
    Punt_t punt = Punt_t.NONE;

    action echo_enabled(bit<48> mac, bit<8> index) { routerMac = mac; ifIndex = index; }
    action echo_disabled() { punt = Punt_t.NOT_ENABLED; }
    table interfaces {
        key = { istd.input_port : exact @name("port"); meta.vid : exact @name("vid"); }
        actions = { echo_enabled; echo_disabled; }
        default_action = echo_disabled();
        size = 256;
    }

    action own_echo() { punt = Punt_t.OWN_ECHO; }
    action neighbour_echo() {}
    table own_addresses {
        key = { meta.dstAddr : lpm @name("address"); }
        actions = { own_echo; neighbour_echo; }
        const default_action = neighbour_echo();
        size = 512;
    }

    action well_formed() { format_verdicts.count(); }
    action malformed() { format_verdicts.count(); punt = Punt_t.MALFORMED; }
    table echo_format {
        key = {
            hdr.bfd.isValid()  : exact @name("bfd_format");
            hdr.bfd.version    : ternary @name("version");
            hdr.bfd.length     : range @name("length");
            hdr.bfd.multipoint : ternary @name("multipoint");
        }
        actions = { well_formed; malformed; }
        const default_action = malformed();
        pna_direct_counter = format_verdicts;
        const entries = {
            (false, _, _, _)       : well_formed();      // opaque echo
            (true, 1, 24 .. 24, 0) : well_formed();
            (true, 1, 26 .. 255, 0) : well_formed();     // with authentication
        }
        size = 8;
    }

    action session_of(Session_t index, bit<32> min_interval_us) {
        session_echoes.count();
        session = index;
        minIntervalUs = min_interval_us;
    }
    action unknown_session() { session_echoes.count(); session = 0; }
    table echo_sessions {
        key = {
            ifIndex         : exact @name("interface");
            meta.srcAddr    : exact @name("neighbour");
            hdr.bfd.myDisc  : ternary @name("discriminator");
        }
        actions = { session_of; unknown_session; }
        const default_action = unknown_session();
        pna_direct_counter = session_echoes;
        size = 4096;
    }

    apply {
        if (meta.bfdControl) {
            punt = Punt_t.CONTROL;
        } else if (!meta.echo || istd.parser_error != error.NoError) {
            send_to_port(DAEMON_VPORT);        // the router's other traffic
            return;
        } else {
            interfaces.apply();
            own_addresses.apply();
            echo_format.apply();
        }
        if (punt == Punt_t.NONE) {
            // Only a neighbour one hop away may use echo mode.
            bit<8> hops = hdr.ipv4.isValid() ? hdr.ipv4.ttl : hdr.ipv6.hopLimit;
            if (hops != 255) {
                send_to_port(SINK_VPORT);
                return;
            }
            bit<32> now = (bit<32>) (TimestampUint_t) istd.timestamp;
            if (echo_sessions.apply().hit) {
                bit<32> last = last_arrival.read(session);
                last_arrival.write(session, now);
                if (last != 0 && now - last < minIntervalUs) {
                    early_echoes.write(session, early_echoes.read(session) + 1);
                }
                if (reflect_rate.execute(session) == PNA_MeterColor_t.RED) {
                    capped_echoes.write(session, capped_echoes.read(session) + 1);
                    send_to_port(SINK_VPORT);
                    return;
                }
            } else {
                bit<10> slot = peer_hash.get_hash({ meta.srcAddr, ifIndex });
                unknown_peers.write(slot, unknown_peers.read(slot) + 1);
            }
            // Route it back to where it came from.
            hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
            hdr.ethernet.srcAddr = routerMac;
            if (hdr.ipv4.isValid()) {
                hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
            } else {
                hdr.ipv6.hopLimit = hdr.ipv6.hopLimit - 1;
            }
            send_to_port(istd.input_port);
            return;
        }
        hdr.punt.setValid();
        hdr.punt.reason = (bit<8>) punt;
        hdr.punt.ifIndex = ifIndex;
        hdr.punt.session = (bit<16>) session;
        hdr.punt.etherType = ETHERTYPE_PUNT;
        send_to_port(DAEMON_VPORT);
    }
}

control EchoDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4_sum;
    apply {
        // Only the TTL may have changed: take out the word as it came and
        // put in the word as it leaves.
        ipv4_sum.set_state(~hdr.ipv4.hdrChecksum);
        ipv4_sum.subtract({ meta.origTtl, hdr.ipv4.protocol });
        ipv4_sum.add({ hdr.ipv4.ttl, hdr.ipv4.protocol });
        hdr.ipv4.hdrChecksum = ipv4_sum.get();
        pkt.emit(hdr.punt);
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.bfd);
    }
}

PNA_NIC(EchoParser(), EchoControl(), EchoDeparser()) main;
