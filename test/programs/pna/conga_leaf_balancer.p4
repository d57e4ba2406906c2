// The leaf side of CONGA-style congestion-aware load balancing, on the PNA
// NIC of a leaf switch. Traffic to a remote leaf is split into flowlets (a
// gap of more than FLOWLET_GAP time units starts a new one); a new flowlet
// takes the uplink with the least congestion towards its leaf, as the
// fabric last reported it, and keeps it for its life. The leaf puts an
// overlay tag between Ethernet and IPv4: the destination and source leaf,
// the uplink taken (its congestion the spines raise on the way), and one
// piece of feedback for the other leaf, picked round-robin. From the
// fabric, the tag is read (the path's congestion into the from-leaf table,
// the feedback into the to-leaf table) and removed, and the packet goes to
// its host.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_CONGA = 0x88b5;
const bit<32> FLOWLET_GAP = 500;
const bit<8>  MY_LEAF = 1;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header conga_t {
    bit<8>  dstLeaf;
    bit<8>  srcLeaf;
    bit<2>  lbTag;
    bit<2>  fbLbTag;
    bit<4>  ce;
    bit<4>  fbMetric;
    bit<4>  reserved;
    bit<16> etherType;
}
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> protocol;
    bit<16> csum; bit<32> src; bit<32> dst;
}
header ports_t { bit<16> src; bit<16> dst; }

struct headers_t {
    ethernet_t eth;
    conga_t    conga;
    ipv4_t     ipv4;
    ports_t    l4;
}

struct metadata_t {
    bool    from_fabric;
    bit<8>  dst_leaf;
    bit<2>  path;
}

parser CongaParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_CONGA: conga;
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state conga {
        pkt.extract(hdr.conga);
        transition select(hdr.conga.dstLeaf, hdr.conga.etherType) {
            (MY_LEAF, ETHERTYPE_IPV4): ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.frag, hdr.ipv4.protocol) {
            (0, 6): l4;
            (0, 17): l4;
            default: accept;
        }
    }
    state l4 { pkt.extract(hdr.l4); transition accept; }
}

// A leaf has four uplinks; the tables are indexed by leaf and uplink.
bit<10> cell(in bit<8> leaf, in bit<2> path) {
    return leaf ++ path;
}

control PathChooser(in bit<8> leaf, out bit<2> best)(Register<bit<4>, bit<10>> to_leaf) {
    apply {
        bit<4> c0 = to_leaf.read(cell(leaf, 0));
        bit<4> c1 = to_leaf.read(cell(leaf, 1));
        bit<4> c2 = to_leaf.read(cell(leaf, 2));
        bit<4> c3 = to_leaf.read(cell(leaf, 3));
        bit<2> lo01 = c1 < c0 ? 2w1 : 2w0;
        bit<4> m01 = c1 < c0 ? c1 : c0;
        bit<2> lo23 = c3 < c2 ? 2w3 : 2w2;
        bit<4> m23 = c3 < c2 ? c3 : c2;
        best = m23 < m01 ? lo23 : lo01;
    }
}

control CongaControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<4>, bit<10>>(1024) congestion_to_leaf;
    Register<bit<4>, bit<10>>(1024) congestion_from_leaf;
    Register<bit<2>, bit<8>>(256) feedback_next;
    Register<bit<32>, bit<12>>(4096) flowlet_time;
    Register<bit<2>, bit<12>>(4096) flowlet_path;
    Hash<bit<12>>(PNA_HashAlgorithm_t.CRC32) flow_hash;
    PathChooser(congestion_to_leaf) chooser;

    action drop() { drop_packet(); }
    action fabric_port() { meta.from_fabric = true; }
    action host_port() { meta.from_fabric = false; }
    table port_role {
        key = { (PortIdUint_t) istd.input_port: range @name("port"); }
        actions = { fabric_port; host_port; }
        const default_action = host_port();
        const entries = {
            100 .. 103: fabric_port();
        }
    }

    action remote(bit<8> leaf) { meta.dst_leaf = leaf; }
    action local(PortId_t p) { meta.dst_leaf = MY_LEAF; send_to_port(p); }
    table destinations {
        key = { hdr.ipv4.dst: lpm; }
        actions = { remote; local; drop; }
        const default_action = drop();
        size = 8192;
    }

    action uplink(PortId_t p) { send_to_port(p); }
    table uplinks {
        key = { meta.path: exact; }
        actions = { uplink; }
        const default_action = uplink((PortId_t) 32w100);
        const entries = {
            0: uplink((PortId_t) 32w100);
            1: uplink((PortId_t) 32w101);
            2: uplink((PortId_t) 32w102);
            3: uplink((PortId_t) 32w103);
        }
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            drop();
            exit;
        }
        port_role.apply();
        if (meta.from_fabric) {
            if (!hdr.conga.isValid()) {
                drop();
                exit;
            }
            congestion_from_leaf.write(cell(hdr.conga.srcLeaf, hdr.conga.lbTag), hdr.conga.ce);
            congestion_to_leaf.write(cell(hdr.conga.srcLeaf, hdr.conga.fbLbTag), hdr.conga.fbMetric);
            hdr.eth.etherType = hdr.conga.etherType;
            hdr.conga.setInvalid();
        }
        destinations.apply();
        // Traffic from the fabric is for local hosts only.
        if (meta.from_fabric && meta.dst_leaf != MY_LEAF) {
            drop();
        }
        if (meta.from_fabric || meta.dst_leaf == MY_LEAF) {
            return;
        }
        bit<12> f = flow_hash.get_hash({hdr.ipv4.src, hdr.ipv4.dst, hdr.ipv4.protocol,
                                        hdr.l4.src, hdr.l4.dst});
        bit<32> now = ((bit<64>) istd.timestamp)[31:0];
        bit<32> last = flowlet_time.read(f);
        if (last == 0 || now - last > FLOWLET_GAP) {
            chooser.apply(meta.dst_leaf, meta.path);
            flowlet_path.write(f, meta.path);
        } else {
            meta.path = flowlet_path.read(f);
        }
        flowlet_time.write(f, now);
        bit<2> fb = feedback_next.read(meta.dst_leaf);
        feedback_next.write(meta.dst_leaf, fb + 1);
        hdr.conga.setValid();
        hdr.conga.dstLeaf = meta.dst_leaf;
        hdr.conga.srcLeaf = MY_LEAF;
        hdr.conga.lbTag = meta.path;
        hdr.conga.ce = 0;
        hdr.conga.fbLbTag = fb;
        hdr.conga.fbMetric = congestion_from_leaf.read(cell(meta.dst_leaf, fb));
        hdr.conga.reserved = 0;
        hdr.conga.etherType = hdr.eth.etherType;
        hdr.eth.etherType = ETHERTYPE_CONGA;
        uplinks.apply();
    }
}

control CongaDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.conga);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.l4);
    }
}

PNA_NIC(CongaParser(), CongaControl(), CongaDeparser()) main;
