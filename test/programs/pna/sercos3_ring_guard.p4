// A SERCOS III slave's two ring ports on the PNA NIC, with a guard. The
// master's real-time telegrams (EtherType 0x88cd) run round the ring: the
// NIC passes each one from one ring port to the other. Master data
// telegrams (MDT) may come only from the master the controller names, so
// an MDT with another source is dropped; acknowledge telegrams (AT), which
// every slave writes into, pass. The MDT0 of every cycle carries the
// communication phase: the NIC keeps it in a register, and counts every
// step back that is not a reset to CP0. Other frames are the Unified
// Communication Channel (IP between the devices): those for this slave's
// MAC, and broadcasts, go to the host; the rest pass along the ring, but
// in the operating phase (CP4) only up to the size the controller gives
// for the channel's slot in a cycle.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_SERCOS = 0x88cd;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const PortId_t RING_P1 = (PortId_t)32w1;
const PortId_t RING_P2 = (PortId_t)32w2;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
const bit<4>  CP0 = 0;
const bit<4>  CP4 = 4;

enum bit<1> TelegramKind_t {
    MDT = 0,
    AT  = 1
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

// The telegram header: channel (primary or secondary ring direction),
// kind, telegram number 0..3, then the phase byte (a phase switch in
// progress, the communication phase) and the header's CRC.
header sercos_t {
    bit<1>         secondary;
    TelegramKind_t kind;
    bit<2>         reserved0;
    bit<4>         number;
    bit<1>         phaseSwitch;
    bit<3>         reserved1;
    bit<4>         phase;
    bit<32>        crc;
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

struct headers_t {
    ethernet_t ethernet;
    sercos_t   sercos;
    ipv4_t     ipv4;
}

struct metadata_t {
    bit<16> ucc_len;
}

parser RingParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_SERCOS: parse_sercos;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_sercos {
        pkt.extract(hdr.sercos);
        transition accept;
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.ucc_len = hdr.ipv4.totalLen + 14;
        transition accept;
    }
}

control RingControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<4>, bit<1>>(1) phase;
    Counter<bit<32>, bit<5>>(32, PNA_CounterType_t.PACKETS) telegrams;
    Counter<bit<32>, bit<1>>(1, PNA_CounterType_t.PACKETS) phase_regressions;

    action drop() {
        drop_packet();
    }
    action master() { }
    table masters {
        key = { hdr.ethernet.srcAddr : exact @name("master"); }
        actions = { master; drop; }
        const default_action = drop();
        size = 4;
    }

    action for_us() {
        send_to_port(HOST_VPORT);
    }
    table own_macs {
        key = { hdr.ethernet.dstAddr : ternary @name("dst"); }
        actions = { for_us; NoAction; }
        // Broadcasts; the controller adds the slave's own MAC.
        entries = {
            48w0xffffffffffff &&& 48w0xffffffffffff : for_us();
        }
        default_action = NoAction();
        size = 8;
    }

    bit<16> budget = 0xffff;
    action ucc_budget(bit<16> bytes) {
        budget = bytes;
    }
    table ucc_slot {
        key = { }
        actions = { ucc_budget; }
        default_action = ucc_budget(1500);
        size = 1;
    }

    apply {
        PortId_t other_side = istd.input_port == RING_P1 ? RING_P2 : RING_P1;
        if (istd.input_port == HOST_VPORT) {
            // The host's UCC frames go out on the primary side.
            send_to_port(RING_P1);
            return;
        }
        send_to_port(other_side);
        bit<4> current = phase.read(0);
        if (hdr.sercos.isValid()) {
            telegrams.count(hdr.sercos.kind ++ hdr.sercos.number);
            if (hdr.sercos.kind == TelegramKind_t.MDT) {
                if (masters.apply().hit && hdr.sercos.number == 0) {
                    if (hdr.sercos.phase < current && hdr.sercos.phase != CP0) {
                        phase_regressions.count(0);
                    }
                    phase.write(0, hdr.sercos.phase);
                }
            }
            return;
        }
        if (own_macs.apply().hit) {
            return;
        }
        if (current == CP4 && hdr.ipv4.isValid()) {
            ucc_slot.apply();
            if (meta.ucc_len > budget) {
                drop();
            }
        }
    }
}

control RingDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.sercos);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(RingParser(), RingControl(), RingDeparser()) main;
