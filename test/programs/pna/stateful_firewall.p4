// A stateful firewall that records outbound TCP/UDP flows in a register-backed flow cache with idle expiry and admits only return traffic of live flows.
#include <core.p4>
#include <pna.p4>

const bit<16> ETH_IPV4 = 0x0800;
const bit<32> FLOW_SLOTS = 65536;
const bit<32> TCP_IDLE_US = 300000000;
const bit<32> UDP_IDLE_US = 30000000;

typedef bit<16> slot_t;
type bit<32> FlowSig_t;

enum bit<2> Direction_t {
    INSIDE_OUT = 1,
    OUTSIDE_IN = 2,
    UNKNOWN    = 0
}

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> diffserv; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    bit<32> srcAddr; bit<32> dstAddr;
}
header l4_t { bit<16> srcPort; bit<16> dstPort; }
header tcp_rest_t {
    bit<32> seqNo; bit<32> ackNo; bit<4> dataOffset; bit<4> res;
    bit<8> flags; bit<16> window; bit<16> checksum; bit<16> urgentPtr;
}

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    l4_t       l4;
    tcp_rest_t tcp;
}

struct fw_meta_t {
    Direction_t dir;
    slot_t      slot;
    FlowSig_t   sig;
    bit<32>     now;
    bit<32>     idle;
    bool        admitted;
}

parser FwParser(packet_in pkt, out headers_t hdr, inout fw_meta_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETH_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, 6): tcp;
            (5, 0, 17): l4;
            default: accept;
        }
    }
    state tcp {
        pkt.extract(hdr.l4);
        pkt.extract(hdr.tcp);
        transition accept;
    }
    state l4 { pkt.extract(hdr.l4); transition accept; }
}

// Order-independent flow hash, so both directions of a flow share a slot.
control FlowSlot(in headers_t hdr, out slot_t slot, out FlowSig_t sig)(PNA_HashAlgorithm_t algo) {
    Hash<bit<16>>(algo) slot_hash;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) sig_hash;
    apply {
        bit<32> lo = hdr.ipv4.srcAddr < hdr.ipv4.dstAddr ? hdr.ipv4.srcAddr : hdr.ipv4.dstAddr;
        bit<32> hi = hdr.ipv4.srcAddr < hdr.ipv4.dstAddr ? hdr.ipv4.dstAddr : hdr.ipv4.srcAddr;
        bit<16> plo = hdr.l4.srcPort < hdr.l4.dstPort ? hdr.l4.srcPort : hdr.l4.dstPort;
        bit<16> phi = hdr.l4.srcPort < hdr.l4.dstPort ? hdr.l4.dstPort : hdr.l4.srcPort;
        slot = slot_hash.get_hash({lo, hi, hdr.ipv4.protocol, plo, phi});
        sig = (FlowSig_t) sig_hash.get_hash({hi, lo, phi, plo, hdr.ipv4.protocol});
    }
}

control FwControl(inout headers_t hdr, inout fw_meta_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    FlowSlot(PNA_HashAlgorithm_t.CRC16) flow_slot;
    Register<bit<32>, slot_t>(FLOW_SLOTS) flow_sig;
    Register<bit<32>, slot_t>(FLOW_SLOTS) flow_seen;
    Register<bit<32>, bit<2>>(4) verdicts;

    action inside() { meta.dir = Direction_t.INSIDE_OUT; }
    action outside() { meta.dir = Direction_t.OUTSIDE_IN; }
    table port_zone {
        key = { istd.input_port : exact @name("port"); }
        actions = { inside; outside; }
        const default_action = outside();
        size = 256;
    }

    action learn() {
        flow_sig.write(meta.slot, (bit<32>) meta.sig);
        flow_seen.write(meta.slot, meta.now);
        meta.admitted = true;
    }
    action check() {
        bit<32> stored = flow_sig.read(meta.slot);
        bit<32> seen = flow_seen.read(meta.slot);
        meta.admitted = stored == (bit<32>) meta.sig && meta.now - seen < meta.idle;
    }
    action refresh() {
        flow_seen.write(meta.slot, meta.now);
    }
    action set_out(PortId_t p) { send_to_port(p); }
    table forward {
        key = { hdr.ipv4.dstAddr : lpm; }
        actions = { set_out; }
        default_action = set_out((PortId_t) 0);
        size = 1024;
    }

    apply {
        if (!hdr.l4.isValid()) {
            verdicts.write(3, verdicts.read(3) + 1);
            meta.admitted = true;
        } else {
            meta.now = (bit<32>) (bit<64>) istd.timestamp;
            meta.idle = hdr.tcp.isValid() ? TCP_IDLE_US : UDP_IDLE_US;
            flow_slot.apply(hdr, meta.slot, meta.sig);
            port_zone.apply();
            if (meta.dir == Direction_t.INSIDE_OUT) {
                learn();
            } else {
                check();
                if (meta.admitted) {
                    refresh();
                }
            }
            bit<2> verdict = meta.admitted ? (bit<2>) meta.dir : 2w0;
            verdicts.write(verdict, verdicts.read(verdict) + 1);
        }
        if (!meta.admitted) {
            send_to_port((PortId_t) 0);
            exit;
        }
        forward.apply();
    }
}

control FwDeparser(packet_out pkt, inout headers_t hdr, in fw_meta_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.l4);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(FwParser(), FwControl(), FwDeparser()) main;
