// A guard in front of a Bitcoin full node, on its NIC. Peer-to-peer
// messages run over TCP port 8333 and start with the network's four magic
// bytes, a twelve-byte command name padded with zeros, the payload length
// and a checksum. A segment that starts a message (the NIC looks only at
// segments whose payload begins with a magic) of another network (testnet,
// signet) is dropped; a message whose announced payload is larger than the
// protocol's limit of 32 MiB is dropped too. Messages that cost the node
// work (version handshakes, address and inventory floods, transactions)
// are policed per peer by a meter; a peer the operator banned (a table of
// addresses) loses every segment. Everything else passes untouched.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> BITCOIN_PORT = 8333;

const bit<32> MAGIC_MAINNET = 0xf9beb4d9;
const bit<32> MAGIC_TESTNET3 = 0x0b110907;
const bit<32> MAGIC_SIGNET = 0x0a03cf40;
const bit<32> MAX_PAYLOAD = 32w0x02000000;

const PortId_t NODE_PORT = (PortId_t)32w0xf0;
const PortId_t UPLINK_PORT = (PortId_t)32w0;

typedef bit<10> PeerSlot_t;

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

header tcp_options_t {
    varbit<320> options;
}

header btc_message_t {
    bit<32> magic;
    bit<96> command;
    bit<32> payloadLength;   // little-endian on the wire
    bit<32> checksum;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    tcp_t         tcp;
    tcp_options_t tcpOptions;
    btc_message_t message;
}

struct metadata_t {
    bool foreignNetwork;
    bool costly;
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.foreignNetwork = false;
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
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        pkt.extract(hdr.tcpOptions, ((bit<32>)hdr.tcp.dataOffset - 5) * 32);
        transition select(hdr.tcp.dstPort) {
            BITCOIN_PORT: peek_magic;
            default: accept;
        }
    }
    state peek_magic {
        transition select(pkt.lookahead<bit<32>>()) {
            MAGIC_MAINNET: parse_message;
            MAGIC_TESTNET3: foreign;
            MAGIC_SIGNET: foreign;
            default: accept;
        }
    }
    state foreign {
        meta.foreignNetwork = true;
        transition accept;
    }
    state parse_message {
        pkt.extract(hdr.message);
        transition accept;
    }
}

control GuardControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Meter<PeerSlot_t>(1024, PNA_MeterType_t.PACKETS) costlyMessages;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) peerHash;
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS) refused;

    action ban() {
        refused.count(0);
        drop_packet();
    }
    action allow() {
    }
    table banned_peers {
        key = { hdr.ipv4.srcAddr : lpm; }
        actions = { ban; allow; }
        default_action = allow();
        size = 4096;
    }

    action costly() {
        meta.costly = true;
    }
    action cheap() {
        meta.costly = false;
    }
    // Command names are ASCII, padded with zero bytes to twelve.
    table commands {
        key = { hdr.message.command : exact; }
        actions = { costly; cheap; }
        default_action = cheap();
        const entries = {
            0x76657273696f6e0000000000 : costly();   // "version"
            0x616464720000000000000000 : costly();   // "addr"
            0x616464727632000000000000 : costly();   // "addrv2"
            0x696e76000000000000000000 : costly();   // "inv"
            0x747800000000000000000000 : costly();   // "tx"
            0x676574646174610000000000 : costly();   // "getdata"
        }
    }

    apply {
        if (istd.input_port != NODE_PORT) {
            send_to_port(NODE_PORT);
        } else {
            send_to_port(UPLINK_PORT);
            return;
        }
        if (!hdr.tcp.isValid()) {
            return;
        }
        switch (banned_peers.apply().action_run) {
            ban: { return; }
            default: { }
        }
        if (meta.foreignNetwork) {
            refused.count(1);
            drop_packet();
        } else if (hdr.message.isValid()) {
            bit<32> length = hdr.message.payloadLength[7:0] ++ hdr.message.payloadLength[15:8] ++
                             hdr.message.payloadLength[23:16] ++ hdr.message.payloadLength[31:24];
            if (length > MAX_PAYLOAD) {
                refused.count(2);
                drop_packet();
            } else {
                commands.apply();
                if (meta.costly) {
                    PeerSlot_t slot = peerHash.get_hash({ hdr.ipv4.srcAddr })[9:0];
                    if (costlyMessages.execute(slot) == PNA_MeterColor_t.RED) {
                        refused.count(3);
                        drop_packet();
                    }
                }
            }
        }
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcpOptions);
        pkt.emit(hdr.message);
    }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
