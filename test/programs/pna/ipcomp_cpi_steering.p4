// Steering of IP Payload Compression (IPComp, RFC 3173, IP protocol 108)
// on the NIC of a WAN optimiser. The CPI of an IPComp header names the
// compression: 1 to 63 are the well-known algorithms (DEFLATE, LZS, LZJH),
// which a fixed table sends to the host port of the software
// decompressor of each; 256 and above are negotiated per security
// association, and a table the controller fills maps (destination, CPI) to
// the decompression engine that holds the context. CPIs 0 and 64 to 255
// are reserved and dropped. The NIC checks the IPv4 header checksum; an
// IPComp packet must not be a fragment, since it is compressed whole.
// Compressed packets are counted per algorithm and metered per engine;
// the rest go to the optimiser's main host port.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_IPCOMP = 108;

const bit<16> CPI_DEFLATE = 2;
const bit<16> CPI_LZS     = 3;
const bit<16> CPI_LZJH    = 4;

typedef bit<6> Algorithm_t;
typedef bit<5> Engine_t;

error { BadIpv4Checksum }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }

header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  diffserv;  bit<16> totalLen;
    bit<16> identification;     bit<3>  flags;     bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}

header ipcomp_t { bit<8> nextHeader; bit<8> flags; bit<16> cpi; }

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ipcomp_t   ipcomp;
}

struct metadata_t {
    bool     steered;
    PortId_t port;
    Engine_t engine;
}

parser CompParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ck;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        ck.clear();
        ck.add(hdr.ipv4);
        verify(ck.get() == 0, error.BadIpv4Checksum);
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol) {
            (5, PROTO_IPCOMP): parse_ipcomp;
            default: accept;
        }
    }
    state parse_ipcomp {
        pkt.extract(hdr.ipcomp);
        transition accept;
    }
}

control CompControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, Algorithm_t>(64, PNA_CounterType_t.PACKETS_AND_BYTES) per_algorithm;
    Meter<Engine_t>(32, PNA_MeterType_t.BYTES) engine_rate;

    action software(PortId_t port) {
        meta.steered = true;
        meta.port = port;
        per_algorithm.count((Algorithm_t) hdr.ipcomp.cpi);
    }
    action unsupported() { meta.steered = false; }
    table well_known {
        key = { hdr.ipcomp.cpi : exact @name("cpi"); }
        actions = { software; unsupported; }
        const default_action = unsupported();
        const entries = {
            CPI_DEFLATE : software((PortId_t) 32w8);
            CPI_LZS     : software((PortId_t) 32w9);
            CPI_LZJH    : software((PortId_t) 32w9);
        }
    }

    action engine(Engine_t id, PortId_t port) {
        meta.steered = true;
        meta.engine = id;
        meta.port = port;
    }
    action no_context() { meta.steered = false; }
    table contexts {
        key = {
            hdr.ipv4.dstAddr : exact @name("destination");
            hdr.ipcomp.cpi   : exact @name("cpi");
        }
        actions = { engine; @defaultonly no_context; }
        const default_action = no_context();
        size = 8192;
    }

    // Uncompressed traffic goes straight to the optimiser's main port.
    action pass_through(PortId_t port) { send_to_port(port); }
    table bypass {
        key = {}
        actions = { pass_through; }
        default_action = pass_through((PortId_t) 32w0);
    }

    apply {
        if (istd.parser_error != error.NoError) {
            drop_packet();
            return;
        }
        if (!hdr.ipcomp.isValid()) {
            bypass.apply();
            return;
        }
        if (hdr.ipv4.flags[0:0] == 1 || hdr.ipv4.fragOffset != 0) {
            drop_packet();
            return;
        }
        bit<16> cpi = hdr.ipcomp.cpi;
        meta.steered = false;
        if (cpi >= 1 && cpi <= 63) {
            well_known.apply();
        } else if (cpi >= 256) {
            contexts.apply();
            if (meta.steered && engine_rate.execute(meta.engine) == PNA_MeterColor_t.RED) {
                meta.steered = false;
            }
        }
        if (meta.steered) {
            send_to_port(meta.port);
        } else {
            drop_packet();
        }
    }
}

control CompDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipcomp);
    }
}

PNA_NIC(CompParser(), CompControl(), CompDeparser()) main;
