// Handshake flood protection in front of a WireGuard concentrator, on its
// NIC. The host's WireGuard module says, in a register, when it is under
// load. Under load, a handshake initiation whose second MAC is zero (the
// initiator holds no cookie yet) is not worth a Diffie-Hellman: it goes to
// the cookie-reply queue, which answers with a cookie and costs little;
// one with a second MAC goes on to the handshake queue, where the module
// checks it. Each source's initiations are metered, under load or not,
// and a source over its rate is dropped. Handshake responses and cookie
// replies (of the tunnels this host starts) pass to the handshake queue;
// transport data is spread over the data queues by its receiver index.
// Messages of the wrong size for their type, or with the reserved bytes
// set, are dropped. The control-plane objects carry fixed ids, which the
// concentrator's agent has compiled in.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const PortId_t HANDSHAKE_VPORT = (PortId_t)32w0x140;
const PortId_t COOKIE_VPORT = (PortId_t)32w0x141;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
const bit<32> SOURCE_BUCKETS = 4096;

// The message types, in the first byte; the next three are zero.
enum bit<8> WgType_t {
    INITIATION = 1,
    RESPONSE   = 2,
    COOKIE     = 3,
    TRANSPORT  = 4
}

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

header wg_common_t {
    WgType_t msgType;
    bit<24>  reserved;
}

// A handshake initiation (148 bytes): what the NIC reads of it.
header wg_initiation_t {
    bit<32>  sender;
    bit<256> ephemeral;
    bit<384> encryptedStatic;
    bit<224> encryptedTimestamp;
    bit<128> mac1;
    bit<128> mac2;
}

header wg_transport_t {
    bit<32> receiver;
    bit<64> counter;
}

header_union wg_body_t {
    wg_initiation_t initiation;
    wg_transport_t  transport;
}

struct headers_t {
    ethernet_t  ethernet;
    ipv4_t      ipv4;
    udp_t       udp;
    wg_common_t wg;
    wg_body_t   body;
}

struct metadata_t {
    bit<12> bucket;
}

parser WgParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(4) wg_ports;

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
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            wg_ports: parse_wg;
            default: accept;
        }
    }
    state parse_wg {
        pkt.extract(hdr.wg);
        transition select(hdr.wg.msgType, hdr.wg.reserved) {
            (WgType_t.INITIATION, 0): parse_initiation;
            (WgType_t.TRANSPORT, 0):  parse_transport;
            default: accept;
        }
    }
    state parse_initiation {
        pkt.extract(hdr.body.initiation);
        transition accept;
    }
    state parse_transport {
        pkt.extract(hdr.body.transport);
        transition accept;
    }
}

control WgControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    @id(0x100) @name("under_load") Register<bit<1>, bit<1>>(1) underLoad;
    @id(0x200) Meter<bit<12>>(SOURCE_BUCKETS, PNA_MeterType_t.PACKETS) initiationRate;
    @id(0x300) Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS) refused;
    @id(0x400) ActionSelector(PNA_HashAlgorithm_t.CRC32, 64, 10) dataQueues;
    Hash<bit<12>>(PNA_HashAlgorithm_t.CRC32) bucketHash;

    @id(0x10) action to_queue(@id(1) PortId_t vport) {
        send_to_port(vport);
    }
    @id(0x11) action no_queue() {
        drop_packet();
    }
    @id(0x20) @name("data_queues") table transportQueues {
        key = {
            hdr.ipv4.dstAddr             : exact @id(1) @name("local");
            hdr.body.transport.receiver  : selector @id(2) @name("receiver");
        }
        actions = { to_queue; no_queue; }
        size = 256;
        pna_implementation = dataQueues;
    }

    // The sizes each message type must have, as UDP lengths.
    @id(0x12) action size_ok() {
    }
    @id(0x13) action wrong_size() {
        refused.count(0);
        drop_packet();
        exit;
    }
    @id(0x21) @name("message_sizes") table messageSizes {
        key = {
            hdr.wg.msgType : exact @id(1) @name("type");
            hdr.udp.length : range @id(2) @name("udp_length");
        }
        actions = { size_ok; wrong_size; }
        const entries = {
            (WgType_t.INITIATION, 156 .. 156)   : size_ok();
            (WgType_t.RESPONSE, 100 .. 100)     : size_ok();
            (WgType_t.COOKIE, 72 .. 72)         : size_ok();
            // Transport: the header, a tag, and the padded payload.
            (WgType_t.TRANSPORT, 40 .. 65535)   : size_ok();
        }
        const default_action = wrong_size();
    }

    apply {
        send_to_port(HOST_VPORT);
        if (!hdr.wg.isValid()) {
            exit;
        }
        if (hdr.wg.reserved != 0) {
            refused.count(2);
            drop_packet();
            exit;
        }
        messageSizes.apply();
        if (hdr.body.transport.isValid()) {
            transportQueues.apply();
        } else if (hdr.body.initiation.isValid()) {
            meta.bucket = bucketHash.get_hash({ hdr.ipv4.srcAddr, hdr.udp.srcPort });
            if (initiationRate.execute(meta.bucket) == PNA_MeterColor_t.RED) {
                refused.count(1);
                drop_packet();
            } else if (underLoad.read(0) == 1 && hdr.body.initiation.mac2 == 0) {
                send_to_port(COOKIE_VPORT);
            } else {
                send_to_port(HANDSHAKE_VPORT);
            }
        } else {
            send_to_port(HANDSHAKE_VPORT);
        }
    }
}

control WgDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(WgParser(), WgControl(), WgDeparser()) main;
