// A service function forwarder for Network Service Headers on the PNA NIC.
// The NSH carries a service path and index and either fixed context words
// or a list of variable-length context TLVs; the TLVs are parsed into a
// stack of header unions, the parser peeking at each TLV's length to pick
// the member. The forwarder looks the path and index up, takes one off the
// index and the NSH hop limit, reads the tenant from the context, and at
// the end of the chain takes the NSH off and delivers the inner frame.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_NSH = 0x894f;
const bit<8>  NSH_NEXT_ETHERNET = 3;
const bit<16> TLV_CLASS_TENANT = 0x0100;
const PortId_t CPU_PORT = (PortId_t)32w0xfd;

error {
    NshVersion,
    NshLength,
    TlvTooLong
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header nsh_base_t {
    bit<2> version;
    bit<1> oam;
    bit<1> unused;
    bit<6> ttl;
    bit<6> length;
    bit<4> unused2;
    bit<4> mdType;
    bit<8> nextProto;
}

header nsh_path_t {
    bit<24> spi;
    bit<8>  si;
}

header nsh_md1_t {
    bit<32> platform;
    bit<32> shared;
    bit<32> service;
    bit<32> tenant;
}

// A context TLV of one or of two words of value.
header tlv1_t {
    bit<16> class;
    bit<8>  type;
    bit<1>  unused;
    bit<7>  length;
    bit<32> value;
}

header tlv2_t {
    bit<16> class;
    bit<8>  type;
    bit<1>  unused;
    bit<7>  length;
    bit<64> value;
}

header_union tlv_u {
    tlv1_t one;
    tlv2_t two;
}

struct headers_t {
    ethernet_t ethernet;
    nsh_base_t base;
    nsh_path_t path;
    nsh_md1_t  md1;
    tlv_u[3]   tlvs;
    ethernet_t inner;
}

struct metadata_t {
    bit<8>  wordsLeft;
    bit<32> tenant;
    bool    tenantKnown;
}

parser NshParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_NSH: parse_nsh;
            default: accept;
        }
    }
    state parse_nsh {
        pkt.extract(hdr.base);
        pkt.extract(hdr.path);
        verify(hdr.base.version == 0, error.NshVersion);
        verify(hdr.base.length >= 2, error.NshLength);
        // The length counts the base and path words too.
        meta.wordsLeft = (bit<8>)hdr.base.length - 2;
        transition select(hdr.base.mdType, meta.wordsLeft) {
            (1, 4): parse_md1;
            (2, 0): parse_inner;
            (2, _): parse_tlv;
            default: accept;
        }
    }
    state parse_md1 {
        pkt.extract(hdr.md1);
        transition parse_inner;
    }
    state parse_tlv {
        // The low seven bits of the first word are the value's length.
        bit<32> head = pkt.lookahead<bit<32>>();
        transition select(head[6:0]) {
            1: parse_tlv1;
            2: parse_tlv2;
            default: tlv_too_long;
        }
    }
    state parse_tlv1 {
        pkt.extract(hdr.tlvs.next.one);
        verify(meta.wordsLeft >= 2, error.NshLength);
        meta.wordsLeft = meta.wordsLeft - 2;
        transition tlv_done;
    }
    state parse_tlv2 {
        pkt.extract(hdr.tlvs.next.two);
        verify(meta.wordsLeft >= 3, error.NshLength);
        meta.wordsLeft = meta.wordsLeft - 3;
        transition tlv_done;
    }
    state tlv_too_long {
        verify(false, error.TlvTooLong);
        transition accept;
    }
    state tlv_done {
        transition select(meta.wordsLeft) {
            0: parse_inner;
            default: parse_tlv;
        }
    }
    state parse_inner {
        transition select(hdr.base.nextProto) {
            NSH_NEXT_ETHERNET: parse_inner_ethernet;
            default: accept;
        }
    }
    state parse_inner_ethernet {
        pkt.extract(hdr.inner);
        transition accept;
    }
}

// The tenant a context TLV names, if it is a tenant TLV.
void tenant_of(in tlv_u tlv, inout bit<32> tenant, inout bool known) {
    if (tlv.one.isValid() && tlv.one.class == TLV_CLASS_TENANT) {
        tenant = tlv.one.value;
        known = true;
    } else if (tlv.two.isValid() && tlv.two.class == TLV_CLASS_TENANT) {
        // The long form keeps the tenant in its low word.
        tenant = tlv.two.value[31:0];
        known = true;
    }
}

control NshControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    action forward(bit<48> dmac, PortId_t port) {
        hdr.ethernet.dstAddr = dmac;
        hdr.path.si = hdr.path.si |-| 1;
        hdr.base.ttl = hdr.base.ttl - 1;
        send_to_port(port);
    }
    // The end of the chain: the NSH goes, the inner frame is delivered.
    action terminate(PortId_t port) {
        hdr.ethernet = hdr.inner;
        hdr.inner.setInvalid();
        hdr.base.setInvalid();
        hdr.path.setInvalid();
        hdr.md1.setInvalid();
        hdr.tlvs.pop_front(3);
        send_to_port(port);
    }
    action to_cpu() {
        send_to_port(CPU_PORT);
    }
    table sff {
        key = {
            hdr.path.spi : exact @name("spi");
            hdr.path.si  : exact @name("si");
        }
        actions = { forward; terminate; to_cpu; }
        const default_action = to_cpu();
        size = 4096;
    }

    // Per-tenant class of service, from whichever context carried it.
    action set_cos(ClassOfService_t cos) {
        ostd.class_of_service = cos;
    }
    table tenant_cos {
        key = {
            meta.tenant : exact @name("tenant");
        }
        actions = { set_cos; NoAction; }
        const default_action = NoAction();
        size = 1024;
    }

    apply {
        if (!hdr.path.isValid() || istd.parser_error != error.NoError) {
            to_cpu();
            exit;
        }
        // A packet whose hop limit ran out, or an OAM packet, is ours.
        if (hdr.base.ttl <= 1 || hdr.base.oam == 1) {
            to_cpu();
            exit;
        }
        meta.tenant = 0;
        meta.tenantKnown = false;
        if (hdr.md1.isValid()) {
            meta.tenant = hdr.md1.tenant;
            meta.tenantKnown = true;
        } else {
            tenant_of(hdr.tlvs[0], meta.tenant, meta.tenantKnown);
            if (!meta.tenantKnown) {
                tenant_of(hdr.tlvs[1], meta.tenant, meta.tenantKnown);
            }
        }
        if (meta.tenantKnown) {
            tenant_cos.apply();
        }
        sff.apply();
    }
}

control NshDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.base);
        pkt.emit(hdr.path);
        pkt.emit(hdr.md1);
        pkt.emit(hdr.tlvs);
        pkt.emit(hdr.inner);
    }
}

PNA_NIC(NshParser(), NshControl(), NshDeparser()) main;
