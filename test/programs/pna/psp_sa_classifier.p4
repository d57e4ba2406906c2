// A receive-side classifier for PSP (the UDP-based transport encryption of
// data-centre hosts) on the PNA NIC. PSP packets arrive on UDP port 1000;
// the NIC reads the PSP header (its crypt offset, version and optional
// virtualisation cookie), looks the security parameter index up to find the
// security association and the queue-owning virtual port, refuses versions
// the host has not enabled, and keeps, per association, the highest IV seen
// to drop replays outside a small window (in serial-number arithmetic, so
// that the counter may wrap). The decryption itself is done by the inline
// crypto engine behind the chosen port.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDP = 17;
const bit<16> PSP_PORT = 1000;
const PortId_t EXCEPTION_PORT = (PortId_t) 32w0xfffffff0;

enum bit<8> drop_reason_t {
    NONE = 0, NO_SA = 1, VERSION = 2, REPLAY = 3, MALFORMED = 4
}

error { BadPspFlags }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> protocol;
    bit<16> csum; bit<32> src; bit<32> dst;
}
header ipv6_t {
    bit<4> version; bit<8> tc; bit<20> flow; bit<16> payloadLen;
    bit<8> nextHdr; bit<8> hopLimit; bit<128> src; bit<128> dst;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> len; bit<16> csum; }
header psp_t {
    bit<8>  nextHdr;
    bit<8>  hdrExtLen;
    bit<2>  reserved;
    bit<6>  cryptOffset;
    bit<1>  sample;
    bit<1>  dropAfterSample;
    bit<4>  version;
    bit<1>  vcPresent;
    bit<1>  one;
    bit<32> spi;
    bit<32> ivHigh;
    bit<32> ivLow;
}
header psp_vc_t { bit<64> cookie; }

header_union ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

struct headers_t {
    ethernet_t eth;
    ip_t       ip;
    udp_t      udp;
    psp_t      psp;
    psp_vc_t   vc;
}

struct metadata_t {
    bit<10>       sa;
    drop_reason_t reason;
}

parser PspParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: ipv4;
            ETHERTYPE_IPV6: ipv6;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ip.v4);
        transition select(hdr.ip.v4.ihl, hdr.ip.v4.protocol) {
            (5, PROTO_UDP): udp;
            default: accept;
        }
    }
    state ipv6 {
        pkt.extract(hdr.ip.v6);
        transition select(hdr.ip.v6.nextHdr) {
            PROTO_UDP: udp;
            default: accept;
        }
    }
    state udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            PSP_PORT: psp;
            default: accept;
        }
    }
    state psp {
        pkt.extract(hdr.psp);
        // The last bit of the flags byte is always one; the cookie comes
        // with the V bit, and then the extension length is at least one.
        transition select(hdr.psp.vcPresent, hdr.psp.one, hdr.psp.hdrExtLen) {
            (0, 1, _): accept;
            (1, 1, 1 .. 255): vc;
            default: bad_flags;
        }
    }
    state bad_flags {
        verify(false, error.BadPspFlags);
        transition accept;
    }
    state vc { pkt.extract(hdr.vc); transition accept; }
}

// Serial-number comparison of 32-bit IV counters.
bool iv_newer(in bit<32> iv, in bit<32> seen) {
    return iv != seen && (iv - seen) < 32w0x80000000;
}

control ReplayCheck(in bit<10> sa, in bit<32> iv, inout drop_reason_t reason) {
    Register<bit<32>, bit<10>>(1024) highest_iv;
    apply {
        bit<32> seen = highest_iv.read(sa);
        if (iv_newer(iv, seen)) {
            highest_iv.write(sa, iv);
        } else if (seen - iv > 64) {
            reason = drop_reason_t.REPLAY;
        }
    }
}

control PspControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, drop_reason_t>(8, PNA_CounterType_t.PACKETS_AND_BYTES) drops;
    ReplayCheck() replay;

    action to_exception() { send_to_port(EXCEPTION_PORT); }
    action no_sa() { meta.reason = drop_reason_t.NO_SA; }
    action use_sa(bit<10> sa, PortId_t vport) {
        meta.sa = sa;
        send_to_port(vport);
    }
    table sa_table {
        key = { hdr.psp.spi: exact; }
        actions = { use_sa; no_sa; }
        const default_action = no_sa();
        size = 1024;
    }

    action refuse_version() { meta.reason = drop_reason_t.VERSION; }
    action accept_version(ClassOfService_t cos) { ostd.class_of_service = cos; }
    table versions {
        key = { hdr.psp.version: range; hdr.vc.isValid(): exact @name("has_vc"); }
        actions = { accept_version; refuse_version; }
        const default_action = refuse_version();
        const entries = {
            (0 .. 1, false): accept_version((ClassOfService_t) 8w2);
            (0 .. 1, true):  accept_version((ClassOfService_t) 8w3);
        }
    }

    apply {
        meta.reason = drop_reason_t.NONE;
        if (istd.parser_error != error.NoError) {
            meta.reason = drop_reason_t.MALFORMED;
        } else if (!hdr.psp.isValid()) {
            to_exception();
            exit;
        } else {
            versions.apply();
            if (meta.reason == drop_reason_t.NONE) {
                sa_table.apply();
            }
            if (meta.reason == drop_reason_t.NONE) {
                replay.apply(meta.sa, hdr.psp.ivLow, meta.reason);
            }
        }
        if (meta.reason != drop_reason_t.NONE) {
            drops.count(meta.reason);
            drop_packet();
        }
    }
}

control PspDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ip);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.psp);
        pkt.emit(hdr.vc);
    }
}

PNA_NIC(PspParser(), PspControl(), PspDeparser()) main;
