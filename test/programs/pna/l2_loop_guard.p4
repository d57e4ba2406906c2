// Loop protection for a server NIC attached to an unmanaged access
// network. A bridging loop somewhere in that network brings the NIC's own
// frames back to it, with one of the host's MAC addresses (its interfaces
// are in a table) as the source. Such a frame on a network port puts the
// port into the looped state for a hold time: while it lasts every frame
// from that port is dropped (a broadcast storm would otherwise flood the
// host), except the host's loop probes (EtherType 0x9000), by which it
// sees the loop end, and the
// first looped frame is copied to the operator's mirror session. A frame
// of the host's own that comes back after the hold time starts it again.
#include <core.p4>
#include <pna.p4>

const PortId_t HOST_PORT = (PortId_t)32w0xf0;
const bit<16> ETHERTYPE_LOOP_PROBE = 0x9000;

typedef bit<3> NetPort_t;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

struct headers_t {
    ethernet_t ethernet;
}

struct metadata_t {
    bool              ownSource;
    bit<32>           holdTime;
    MirrorSessionId_t session;
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition accept;
    }
}

control GuardControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    // When each network port's loop was last seen, in microseconds; the
    // value 0 means never.
    Register<bit<32>, NetPort_t>(8) loopSeen;
    Counter<bit<32>, NetPort_t>(8, PNA_CounterType_t.PACKETS_AND_BYTES) droppedInLoop;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) returnedFrames;

    action own_address() {
        returnedFrames.count();
        meta.ownSource = true;
    }
    action foreign_address() {
        returnedFrames.count();
        meta.ownSource = false;
    }
    table host_addresses {
        key = { hdr.ethernet.srcAddr : exact; }
        actions = { own_address; foreign_address; }
        const default_action = foreign_address();
        pna_direct_counter = returnedFrames;
        size = 64;
    }

    action configure(bit<32> holdTime, MirrorSessionId_t session) {
        meta.holdTime = holdTime;
        meta.session = session;
    }
    table settings {
        actions = { configure; }
        default_action = configure(5000000, (MirrorSessionId_t)16w1);
    }

    apply {
        if (istd.input_port == HOST_PORT) {
            // The host's frames leave on the first network port.
            send_to_port((PortId_t)32w0);
            return;
        }
        send_to_port(HOST_PORT);
        settings.apply();
        host_addresses.apply();
        NetPort_t port = (NetPort_t)(PortIdUint_t)istd.input_port;
        bit<32> now = (bit<32>)(TimestampUint_t)istd.timestamp;
        bit<32> since = loopSeen.read(port);
        bool looped = since != 0 && now - since <= meta.holdTime;
        if (meta.ownSource && !looped) {
            loopSeen.write(port, now == 0 ? 1 : now);
            mirror_packet((MirrorSlotId_t)8w0, meta.session);
            looped = true;
        }
        // Loop probes of the host's own are let through, so that it sees
        // when the loop is gone.
        if (looped && hdr.ethernet.etherType != ETHERTYPE_LOOP_PROBE) {
            droppedInLoop.count(port);
            drop_packet();
        }
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
    }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
