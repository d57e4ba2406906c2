// Microburst detection on the NIC's network ports. Bytes are added up in
// short windows twice over: per arrival port and per traffic class (the
// DSCP's class selector bits). Each sum is one instance of a windowed
// accumulator control with its own registers; a window starts over when
// its time is up, the time being read as a signed difference so that the
// wrapping microsecond clock does no harm. When a window's bytes pass the
// threshold of its port's profile, the burst's first packet is copied to
// the collector, ECN-capable packets are marked congestion experienced and
// every packet of the burst is counted by class. Traffic from the host is
// not watched.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_VLAN = 0x8100;

const bit<2> ECN_NOT_ECT = 0;
const bit<2> ECN_CE = 3;

const MirrorSlotId_t BURST_SLOT = (MirrorSlotId_t) 1;
const MirrorSessionId_t COLLECTOR = (MirrorSessionId_t) 4;

typedef bit<6> Slot_t;

enum bit<2> BurstState_t {
    QUIET   = 0,
    STARTED = 1,
    ONGOING = 2
}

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
    bit<6>  dscp;
    bit<2>  ecn;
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

header ipv6_t {
    bit<4>   version;
    bit<6>   dscp;
    bit<2>   ecn;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
}

struct metadata_t {
    bit<16> bytes;
    bit<6>  dscp;
    bit<2>  ecn;
    bit<3>  pcp;
}

struct profile_t {
    bit<32> windowUs;
    bit<32> portBytes;
    bit<32> classBytes;
}

parser BurstParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        meta.bytes = 14;
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.bytes = meta.bytes + 4;
        meta.pcp = hdr.vlan.pcp;
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.bytes = meta.bytes + hdr.ipv4.totalLen;
        meta.dscp = hdr.ipv4.dscp;
        meta.ecn = hdr.ipv4.ecn;
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.bytes = meta.bytes + 40 + hdr.ipv6.payloadLen;
        meta.dscp = hdr.ipv6.dscp;
        meta.ecn = hdr.ipv6.ecn;
        transition accept;
    }
}

// The header checksum after one 16-bit word of the header changed from
// old to new: the one's-complement sum loses the old word and gains the
// new one, its carries folded back in.
bit<16> mend_sum(in bit<16> sum, in bit<16> old, in bit<16> new) {
    bit<32> s = (bit<32>)(~sum) + (bit<32>)(~old) + (bit<32>)new;
    s = (s & 0xffff) + (s >> 16);
    s = (s & 0xffff) + (s >> 16);
    return ~s[15:0];
}

// Bytes seen in the current window of one slot, this packet included; a
// window whose time is up starts again with this packet.
control Window(in Slot_t slot, in bit<32> now, in bit<16> bytes,
               in bit<32> windowUs, out bit<32> total, out bool fresh) {
    Register<bit<32>, Slot_t>(64) started;
    Register<bit<32>, Slot_t>(64) sum;

    apply {
        bit<32> start = started.read(slot);
        int<32> age = (int<32>)(now - start);
        fresh = age < 0 || (bit<32>)age >= windowUs;
        if (fresh) {
            started.write(slot, now);
            total = (bit<32>)bytes;
        } else {
            total = sum.read(slot) + (bit<32>)bytes;
        }
        sum.write(slot, total);
    }
}

control BurstControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Window() per_port;
    Window() per_class;
    Register<BurstState_t, Slot_t>(64) burst_state;
    Counter<bit<64>, bit<3>>(8, PNA_CounterType_t.PACKETS_AND_BYTES) burst_packets;

    profile_t profile = { 100, 0xffffffff, 0xffffffff };
    Slot_t portSlot = 0;
    bool watched = false;

    action watch(Slot_t slot, bit<32> windowUs, bit<32> portBytes,
                 bit<32> classBytes, PortId_t towards) {
        watched = true;
        portSlot = slot;
        profile = { windowUs, portBytes, classBytes };
        send_to_port(towards);
    }
    action from_host(PortId_t towards) {
        send_to_port(towards);
    }
    table ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { watch; from_host; }
        const default_action = from_host((PortId_t) 0);
        size = 64;
    }

    apply {
        ports.apply();
        if (!watched) {
            return;
        }
        bit<32> now = ((bit<64>)istd.timestamp)[31:0];
        // Without an IP header the class comes from the VLAN priority.
        bit<3> cls = hdr.ipv4.isValid() || hdr.ipv6.isValid() ? meta.dscp[5:3]
                                                             : meta.pcp;
        bit<32> portTotal;
        bool portFresh;
        per_port.apply(portSlot, now, meta.bytes, profile.windowUs, portTotal,
                       portFresh);
        bit<32> classTotal;
        bool classFresh;
        per_class.apply(portSlot[2:0] ++ cls, now, meta.bytes, profile.windowUs,
                        classTotal, classFresh);

        BurstState_t state = burst_state.read(portSlot);
        if (portFresh) {
            state = BurstState_t.QUIET;
        }
        if (portTotal > profile.portBytes || classTotal > profile.classBytes) {
            if (state == BurstState_t.QUIET) {
                state = BurstState_t.STARTED;
                mirror_packet(BURST_SLOT, COLLECTOR);
            } else {
                state = BurstState_t.ONGOING;
            }
            burst_packets.count(cls);
            if (meta.ecn != ECN_NOT_ECT) {
                if (hdr.ipv4.isValid()) {
                    // The sum covers the options too: mend it for the one
                    // word that changes.
                    bit<16> old = hdr.ipv4.version ++ hdr.ipv4.ihl ++ hdr.ipv4.dscp
                                  ++ hdr.ipv4.ecn;
                    hdr.ipv4.ecn = ECN_CE;
                    hdr.ipv4.hdrChecksum = mend_sum(hdr.ipv4.hdrChecksum, old,
                                                    old | 3);
                } else if (hdr.ipv6.isValid()) {
                    hdr.ipv6.ecn = ECN_CE;
                }
            }
        }
        burst_state.write(portSlot, state);
    }
}

control BurstDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
    }
}

PNA_NIC(BurstParser(), BurstControl(), BurstDeparser()) main;
