// The NIC of an Asterisk-style IAX2 media server spreads calls over the
// media workers: every frame of a call, full or mini, goes to the worker
// picked by the caller's address and source call number, so a call stays
// on one worker; trunked meta frames go to the trunk worker. Call setup
// and signalling (IAX control frames) go to the signalling queue, where a
// NEW from a source over its call-attempt rate is dropped first (a REGREQ
// or NEW flood is the usual attack on such a server). An IAX ACK within a
// call (the destination call number set, not a retransmission) acknowledges
// a worker's frame and goes to that worker, like the call's media.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> IAX_PORT = 4569;
const PortId_t SIGNALLING_VPORT = (PortId_t)32w0x500;
const PortId_t TRUNK_VPORT      = (PortId_t)32w0x501;

enum bit<8> FrameType_t {
    DTMF    = 1,
    VOICE   = 2,
    VIDEO   = 3,
    CONTROL = 4,
    NULL    = 5,
    IAX     = 6,
    TEXT    = 7,
    IMAGE   = 8,
    HTML    = 9,
    CNG     = 10
}

// The IAX subclasses of interest.
enum bit<7> IaxSubclass_t {
    NEW     = 1,
    PING    = 2,
    PONG    = 3,
    ACK     = 4,
    HANGUP  = 5,
    REGREQ  = 13,
    POKE    = 30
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

header iax_full_t {
    bit<1>      full;
    bit<15>     sourceCall;
    bit<1>      retransmitted;
    bit<15>     destinationCall;
    bit<32>     timestamp;
    bit<8>      outSeq;
    bit<8>      inSeq;
    FrameType_t frameType;
    bit<1>      subclassIsPower;
    bit<7>      subclass;
}

header iax_mini_t {
    bit<1>  full;
    bit<15> sourceCall;
    bit<16> timestamp;
}

header iax_meta_t {
    bit<16> zero;
    bit<1>  videoBit;
    bit<7>  metaCommand;
    bit<8>  commandData;
    bit<32> timestamp;
}

header_union iax_t {
    iax_full_t full;
    iax_mini_t mini;
    iax_meta_t meta;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    iax_t      iax;
}

struct metadata_t {
    bit<15> call;
    bit<10> source;
}

parser IaxParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort, hdr.udp.length) {
            (IAX_PORT, 0 .. 11): accept;
            (IAX_PORT, _): parse_iax;
            default: accept;
        }
    }
    state parse_iax {
        transition select(pkt.lookahead<bit<16>>()) {
            0: parse_meta;
            16w0x8000 &&& 16w0x8000: parse_full;
            default: parse_mini;
        }
    }
    state parse_full {
        pkt.extract(hdr.iax.full);
        meta.call = hdr.iax.full.sourceCall;
        transition accept;
    }
    state parse_mini {
        pkt.extract(hdr.iax.mini);
        meta.call = hdr.iax.mini.sourceCall;
        transition accept;
    }
    state parse_meta {
        pkt.extract(hdr.iax.meta);
        transition accept;
    }
}

control IaxControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 256, 16) mediaWorkers;
    Meter<bit<10>>(1024, PNA_MeterType_t.PACKETS) callAttempts;
    Hash<bit<10>>(PNA_HashAlgorithm_t.CRC32) sourceHash;
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS) floods;

    action to_worker(PortId_t vport) {
        send_to_port(vport);
    }
    table media_workers {
        key = {
            hdr.ipv4.dstAddr : exact @name("server");
            hdr.ipv4.srcAddr : selector;
            meta.call        : selector;
        }
        actions = { to_worker; }
        size = 64;
        pna_implementation = mediaWorkers;
    }

    action media() {}
    action signalling() {}
    action call_attempt() {}
    table frame_class {
        key = {
            hdr.iax.full.frameType       : ternary @name("frame_type");
            hdr.iax.full.subclassIsPower : ternary @name("power");
            hdr.iax.full.subclass        : ternary @name("subclass");
        }
        actions = { media; signalling; call_attempt; }
        const entries = {
            (FrameType_t.IAX, 0, IaxSubclass_t.NEW)    : call_attempt();
            (FrameType_t.IAX, 0, IaxSubclass_t.REGREQ) : call_attempt();
            (FrameType_t.IAX, 0, IaxSubclass_t.POKE)   : call_attempt();
            (FrameType_t.IAX, _, _)                    : signalling();
            (FrameType_t.CONTROL, _, _)                : signalling();
        }
        const default_action = media();
    }

    apply {
        send_to_port(SIGNALLING_VPORT);
        if (hdr.iax.meta.isValid()) {
            send_to_port(TRUNK_VPORT);
            return;
        }
        if (hdr.iax.mini.isValid()) {
            media_workers.apply();
            return;
        }
        if (!hdr.iax.full.isValid()) {
            return;
        }
        switch (frame_class.apply().action_run) {
            call_attempt: {
                meta.source = sourceHash.get_hash({ hdr.ipv4.srcAddr });
                if (callAttempts.execute(meta.source) == PNA_MeterColor_t.RED) {
                    floods.count(hdr.iax.full.subclass == IaxSubclass_t.NEW ? 2w0 : 2w1);
                    drop_packet();
                }
            }
            signalling: {
                // An ACK of media we sent belongs with the call.
                if (hdr.iax.full.frameType == FrameType_t.IAX &&
                    hdr.iax.full.subclass == IaxSubclass_t.ACK &&
                    hdr.iax.full.destinationCall != 0 && hdr.iax.full.retransmitted == 0) {
                    media_workers.apply();
                }
            }
            media: {
                media_workers.apply();
            }
        }
    }
}

control IaxDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(IaxParser(), IaxControl(), IaxDeparser()) main;
