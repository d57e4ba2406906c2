// A TURN relay offload (RFC 8656) on the PNA NIC of a media relay. The
// relay's server instances run on host vports; once a client has bound a
// channel to a peer, its ChannelData messages are relayed by the NIC
// itself. A datagram to the TURN port starts either with a STUN message
// (first two bits 00, with the magic cookie) or with a ChannelData header
// (first two bits 01): a header union of the two. STUN goes to a server
// instance chosen by a hash of the client's address and port, except
// Binding requests, which a light responder vport answers. ChannelData
// from a client loses its header and leaves from the relayed address to
// the peer; a datagram from a peer to a relayed address gets one added
// and goes to the client. Relayed traffic is policed per binding by a
// direct meter. Addresses, ports and lengths change, so the deparser
// recomputes the IPv4 checksum and updates the UDP checksum from the
// words the control records as taken out and put in.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> TURN_PORT = 3478;
const bit<32> STUN_MAGIC = 0x2112a442;

const PortId_t UPLINK_PORT   = (PortId_t) 32w0;
const PortId_t BINDING_VPORT = (PortId_t) 32w0x40;
const bit<32>  SERVER_VPORT_BASE = 0x80;
const bit<32>  SERVER_INSTANCES  = 6;

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }

header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  diffserv;  bit<16> totalLen;
    bit<16> identification;     bit<3>  flags;     bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}

header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }

header stun_t {
    bit<2>  zero;
    bit<14> msgType;
    bit<16> length;
    bit<32> cookie;
    bit<96> transactionId;
}

header channel_data_t {
    bit<16> channel;
    bit<16> length;
}

header_union turn_msg_t {
    stun_t         stun;
    channel_data_t chan;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    turn_msg_t turn;
}

// The 16-bit words of the UDP checksum that a rewrite changes: the
// pseudo-header addresses and length, the ports, the UDP length, and the
// ChannelData header when it is removed or added.
struct ck_words_t {
    bit<32> src;
    bit<32> dst;
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> pseudoLen;
    bit<16> udpLen;
    bit<16> channel;
    bit<16> chanLen;
}

struct metadata_t {
    ck_words_t taken;
    ck_words_t added;
    bit<16>    oldChecksum;
    PNA_MeterColor_t colour;
}

// Records the checksummed words of the address, port and length fields.
void udp_words(in ipv4_t ip, in udp_t udp, out ck_words_t w) {
    w.src = ip.srcAddr;
    w.dst = ip.dstAddr;
    w.srcPort = udp.srcPort;
    w.dstPort = udp.dstPort;
    w.pseudoLen = udp.length;
    w.udpLen = udp.length;
    w.channel = 0;
    w.chanLen = 0;
}

parser TurnParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.flags[0:0],
                          hdr.ipv4.protocol) {
            (5, 0, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            TURN_PORT: parse_turn;
            default: accept;        // perhaps to a relayed address
        }
    }
    state parse_turn {
        transition select(pkt.lookahead<bit<2>>()) {
            0: parse_stun;
            1: parse_channel_data;
            default: accept;
        }
    }
    state parse_stun {
        pkt.extract(hdr.turn.stun);
        transition accept;
    }
    state parse_channel_data {
        pkt.extract(hdr.turn.chan);
        transition accept;
    }
}

// Turns a datagram around the relay once the control has the new
// addresses: it records the words for the checksum update on the way.
control Relay(inout headers_t hdr, inout metadata_t meta,
              in bit<32> src, in bit<16> srcPort, in bit<32> dst, in bit<16> dstPort) {
    apply {
        if (meta.oldChecksum != 0) {
            udp_words(hdr.ipv4, hdr.udp, meta.taken);
        }
        hdr.ipv4.srcAddr = src;
        hdr.ipv4.dstAddr = dst;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        hdr.udp.srcPort = srcPort;
        hdr.udp.dstPort = dstPort;
    }
}

control TurnControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) instance_hash;
    DirectMeter(PNA_MeterType_t.BYTES) binding_rate;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) channel_traffic;
    Relay() to_peer;
    Relay() to_client;

    action to_server() {
        bit<32> vport = instance_hash.get_hash(SERVER_VPORT_BASE,
                                               { hdr.ipv4.srcAddr, hdr.udp.srcPort },
                                               SERVER_INSTANCES);
        send_to_port((PortId_t) vport);
    }
    action to_binding_responder() {
        send_to_port(BINDING_VPORT);
    }

    // STUN methods (class bits masked off): Binding is answered apart.
    table stun_methods {
        key = {
            hdr.turn.stun.msgType : ternary @name("type");
            hdr.turn.stun.cookie  : exact @name("cookie");
        }
        actions = { to_server; to_binding_responder; }
        const default_action = to_server();
        const entries = {
            // Binding, whatever its class (request, indication, response)
            (14w0x0001 &&& 14w0x3eef, STUN_MAGIC) : to_binding_responder();
        }
        size = 8;
    }

    // Client to peer, by the channel the client bound.
    action relay_to_peer(bit<32> relayAddr, bit<16> relayPort,
                         bit<32> peerAddr, bit<16> peerPort) {
        channel_traffic.count();
        meta.added.src = relayAddr;
        meta.added.dst = peerAddr;
        meta.added.srcPort = relayPort;
        meta.added.dstPort = peerPort;
    }
    table channels {
        key = {
            hdr.ipv4.srcAddr      : exact @name("client");
            hdr.udp.srcPort       : exact @name("client_port");
            hdr.turn.chan.channel : exact @name("channel");
        }
        actions = { relay_to_peer; NoAction; }
        const default_action = NoAction();
        pna_direct_counter = channel_traffic;
        size = 16384;
    }

    // Peer to client, by the relayed address and the peer.
    action relay_to_client(bit<32> serverAddr, bit<32> clientAddr,
                           bit<16> clientPort, bit<16> channel) {
        meta.colour = binding_rate.execute();
        meta.added.src = serverAddr;
        meta.added.dst = clientAddr;
        meta.added.srcPort = TURN_PORT;
        meta.added.dstPort = clientPort;
        meta.added.channel = channel;
    }
    table bindings {
        key = {
            hdr.ipv4.dstAddr : exact @name("relayed");
            hdr.udp.dstPort  : exact @name("relayed_port");
            hdr.ipv4.srcAddr : exact @name("peer");
            hdr.udp.srcPort  : exact @name("peer_port");
        }
        actions = { relay_to_client; NoAction; }
        const default_action = NoAction();
        pna_direct_meter = binding_rate;
        size = 16384;
    }

    apply {
        send_to_port(UPLINK_PORT);
        // The deparser takes this out and puts the words back in, so an
        // unchanged datagram keeps its checksum.
        if (hdr.udp.isValid()) {
            meta.oldChecksum = hdr.udp.checksum;
        }
        if (!hdr.udp.isValid() || hdr.ipv4.ttl <= 1) {
            to_server();
            return;
        }
        if (hdr.turn.stun.isValid()) {
            stun_methods.apply();
        } else if (hdr.turn.chan.isValid()) {
            // Only an unpadded message is relayed here: a padded one would
            // need its tail cut off, which the server does.
            if (hdr.turn.chan.length + 12 != hdr.udp.length
                    || !channels.apply().hit) {
                to_server();
                return;
            }
            to_peer.apply(hdr, meta, meta.added.src, meta.added.srcPort,
                          meta.added.dst, meta.added.dstPort);
            if (meta.oldChecksum != 0) {
                meta.taken.channel = hdr.turn.chan.channel;
                meta.taken.chanLen = hdr.turn.chan.length;
            }
            hdr.turn.chan.setInvalid();
            hdr.udp.length = hdr.udp.length - 4;
            hdr.ipv4.totalLen = hdr.ipv4.totalLen - 4;
        } else if (bindings.apply().hit) {
            if (meta.colour == PNA_MeterColor_t.RED) {
                drop_packet();
                return;
            }
            bit<16> payload = hdr.udp.length - 8;
            to_client.apply(hdr, meta, meta.added.src, meta.added.srcPort,
                            meta.added.dst, meta.added.dstPort);
            hdr.turn.chan.setValid();
            hdr.turn.chan.channel = meta.added.channel;
            hdr.turn.chan.length = payload;
            hdr.udp.length = hdr.udp.length + 4;
            hdr.ipv4.totalLen = hdr.ipv4.totalLen + 4;
            if (meta.oldChecksum != 0) {
                meta.added.chanLen = payload;
            } else {
                meta.added.channel = 0;
            }
        } else {
            to_server();
            return;
        }
        // The words put in: the new addresses and ports (in meta.added
        // already) and the new lengths; none when the sender sent none.
        if (meta.oldChecksum != 0) {
            meta.added.pseudoLen = hdr.udp.length;
            meta.added.udpLen = hdr.udp.length;
        } else {
            meta.added.src = 0;
            meta.added.dst = 0;
            meta.added.srcPort = 0;
            meta.added.dstPort = 0;
        }
    }
}

control TurnDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipck;
    InternetChecksum() udpck;
    apply {
        ipck.clear();
        ipck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.totalLen,
                   hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                   hdr.ipv4.ttl, hdr.ipv4.protocol,
                   hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipck.get();
        // A datagram sent without a checksum has no words either way and
        // keeps its zero.
        udpck.clear();
        udpck.subtract({ meta.oldChecksum });
        udpck.subtract(meta.taken);
        udpck.add(meta.added);
        hdr.udp.checksum = udpck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.turn);
    }
}

PNA_NIC(TurnParser(), TurnControl(), TurnDeparser()) main;
