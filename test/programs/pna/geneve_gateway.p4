// A GENEVE tunnel gateway that decapsulates packets carrying option TLVs into a header stack, or encapsulates host traffic toward a remote VTEP.
#include <core.p4>
#include <pna.p4>

const bit<16> ETH_IPV4 = 0x0800;
const bit<16> GENEVE_PORT = 6081;
const bit<16> OPT_CLASS_TENANT = 0x0103;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> diffserv; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    bit<32> srcAddr; bit<32> dstAddr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> len; bit<16> checksum; }
header geneve_t {
    bit<2> ver; bit<6> optLen; bit<1> oam; bit<1> critical; bit<6> rsvd;
    bit<16> protoType; bit<24> vni; bit<8> rsvd2;
}
// One option of exactly 4 bytes of data.
header geneve_opt_t {
    bit<16> optClass; bit<8> type; bit<3> rsvd; bit<5> len; bit<32> data;
}

struct headers_t {
    ethernet_t      outer_eth;
    ipv4_t          outer_ip;
    udp_t           outer_udp;
    geneve_t        geneve;
    geneve_opt_t[3] opts;
    ethernet_t      eth;
    ipv4_t          ip;
}

struct meta_t {
    bit<24> vni;
    bit<32> tenantTag;
    bit<6>  optWords;
    bit<16> flowHash;
}

error { GeneveOptionTooLong, UnsupportedGeneveVersion }

parser GeneveOptions(packet_in pkt, inout headers_t hdr, inout meta_t meta) {
    state start {
        transition select(meta.optWords) {
            0: accept;
            default: one;
        }
    }
    state one {
        pkt.extract(hdr.opts.next);
        verify(hdr.opts.last.len == 1, error.GeneveOptionTooLong);
        meta.optWords = meta.optWords - 2;
        transition select(hdr.opts.last.optClass, meta.optWords) {
            (OPT_CLASS_TENANT, _): tenant;
            (_, 0): accept;
            default: one;
        }
    }
    state tenant {
        meta.tenantTag = hdr.opts.last.data;
        transition select(meta.optWords) {
            0: accept;
            default: one;
        }
    }
}

parser GwParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                in pna_main_parser_input_metadata_t istd) {
    GeneveOptions() options;
    state start {
        pkt.extract(hdr.outer_eth);
        transition select(hdr.outer_eth.etherType) {
            ETH_IPV4: outer_ip;
            default: accept;
        }
    }
    state outer_ip {
        pkt.extract(hdr.outer_ip);
        transition select(hdr.outer_ip.protocol) {
            17: outer_udp;
            default: accept;
        }
    }
    state outer_udp {
        pkt.extract(hdr.outer_udp);
        transition select(hdr.outer_udp.dstPort) {
            GENEVE_PORT: geneve;
            default: accept;
        }
    }
    state geneve {
        pkt.extract(hdr.geneve);
        verify(hdr.geneve.ver == 0, error.UnsupportedGeneveVersion);
        meta.vni = hdr.geneve.vni;
        meta.optWords = hdr.geneve.optLen;
        options.apply(pkt, hdr, meta);
        transition select(hdr.geneve.protoType) {
            0x6558: inner;
            default: accept;
        }
    }
    state inner {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETH_IPV4: inner_ip;
            default: accept;
        }
    }
    state inner_ip { pkt.extract(hdr.ip); transition accept; }
}

control GwControl(inout headers_t hdr, inout meta_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) entropy;

    action decap(PortId_t vport) {
        hdr.outer_eth.setInvalid();
        hdr.outer_ip.setInvalid();
        hdr.outer_udp.setInvalid();
        hdr.geneve.setInvalid();
        hdr.opts[0].setInvalid();
        hdr.opts[1].setInvalid();
        hdr.opts[2].setInvalid();
        send_to_port(vport);
    }
    table tunnel_term {
        key = {
            hdr.outer_ip.dstAddr : exact @name("local_vtep");
            meta.vni             : exact;
            meta.tenantTag       : ternary @name("tenant");
        }
        actions = { decap; NoAction; }
        default_action = NoAction();
    }

    action encap(bit<32> localIp, bit<32> remoteIp, bit<24> vni, bit<48> nhMac, PortId_t uplink) {
        hdr.outer_eth.setValid();
        hdr.outer_eth.dst = nhMac;
        hdr.outer_eth.src = hdr.eth.src;
        hdr.outer_eth.etherType = ETH_IPV4;
        hdr.outer_ip.setValid();
        hdr.outer_ip = { 4, 5, 0, hdr.ip.totalLen + 14 + 20 + 8 + 8, 0, 0, 0, 64, 17, 0, localIp, remoteIp };
        hdr.outer_udp.setValid();
        hdr.outer_udp.srcPort = 0xc000 | meta.flowHash;
        hdr.outer_udp.dstPort = GENEVE_PORT;
        hdr.outer_udp.len = hdr.ip.totalLen + 14 + 8 + 8;
        hdr.outer_udp.checksum = 0;
        hdr.geneve.setValid();
        hdr.geneve = { 0, 0, 0, 0, 0, 0x6558, vni, 0 };
        send_to_port(uplink);
    }
    table tunnel_encap {
        key = { hdr.eth.dst : exact @name("inner_dmac"); }
        actions = { encap; NoAction; }
        default_action = NoAction();
    }

    apply {
        if (hdr.geneve.isValid()) {
            if (istd.parser_error == error.NoError) {
                tunnel_term.apply();
            }
        } else if (hdr.ip.isValid()) {
            meta.flowHash = entropy.get_hash({hdr.ip.srcAddr, hdr.ip.dstAddr, hdr.ip.protocol});
            tunnel_encap.apply();
        }
    }
}

control GwDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                   in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.outer_ip.version, hdr.outer_ip.ihl, hdr.outer_ip.diffserv,
                hdr.outer_ip.totalLen, hdr.outer_ip.identification, hdr.outer_ip.flags,
                hdr.outer_ip.fragOffset, hdr.outer_ip.ttl, hdr.outer_ip.protocol,
                hdr.outer_ip.srcAddr, hdr.outer_ip.dstAddr});
        hdr.outer_ip.hdrChecksum = ck.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(GwParser(), GwControl(), GwDeparser()) main;
