// Carrier Ethernet service mapping (MEF EVCs) at a provider edge NIC: frames
// from a customer port (UNI) are mapped by port and C-VLAN to an EVC, get
// the EVC's S-tag pushed and leave on the network port (NNI); frames from
// the NNI are mapped by S-VLAN back to their EVC and UNI and lose the
// S-tag. One tag sub-parser is used for both tag positions. Each EVC has a
// bandwidth profile meter and a counter; a frame marked drop-eligible
// arrives yellow at best.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
typedef bit<12> vid_t;
@p4runtime_translation("example.org/EvcId_t", 32)
type bit<10> EvcId_t;

enum bit<16> tpid_t {
    CTAG = 0x8100,
    STAG = 0x88a8
}

header ethernet_t { mac_t dst; mac_t src; bit<16> ether_type; }
header vlan_t { bit<3> pcp; bit<1> dei; vid_t vid; bit<16> ether_type; }

struct headers_t {
    ethernet_t eth;
    vlan_t[2]  tags;
}

struct evc_t {
    EvcId_t  id;
    vid_t    svid;
    PortId_t port;
}

struct meta_t {
    evc_t            evc;
    bool             mapped;
    PNA_MeterColor_t colour;
}

const PortId_t NNI_PORT = (PortId_t) 0;
const evc_t NO_EVC = { (EvcId_t) 0, 0, (PortId_t) 0 };

// One tag; says whether another tag of type `next_tpid` follows it.
parser TagParser(packet_in pkt, out vlan_t tag, out bool more)(bit<16> next_tpid) {
    state start {
        pkt.extract(tag);
        more = tag.ether_type == next_tpid;
        transition accept;
    }
}

parser EvcParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    TagParser((bit<16>) tpid_t.CTAG) outer;
    TagParser((bit<16>) tpid_t.CTAG) inner;
    bool more;
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.ether_type) {
            (bit<16>) tpid_t.STAG: first;
            (bit<16>) tpid_t.CTAG: first;
            default: accept;
        }
    }
    state first {
        outer.apply(pkt, hdr.tags[0], more);
        transition select(more) {
            true: second;
            false: accept;
        }
    }
    state second {
        inner.apply(pkt, hdr.tags[1], more);
        transition accept;
    }
}

// The worse of a frame's colour so far and what its marking allows.
PNA_MeterColor_t cap_by_dei(in PNA_MeterColor_t c, in bit<1> dei) {
    if (dei == 1 && c == PNA_MeterColor_t.GREEN) {
        return PNA_MeterColor_t.YELLOW;
    }
    return c;
}

control BandwidthProfile(in EvcId_t evc, in bit<1> dei, out PNA_MeterColor_t colour)(bit<32> evcs) {
    Meter<bit<10>>(evcs, PNA_MeterType_t.BYTES) rate;
    Counter<bit<32>, bit<10>>(evcs, PNA_CounterType_t.PACKETS_AND_BYTES) frames;
    apply {
        bit<10> i = (bit<10>) evc;
        frames.count(i);
        colour = cap_by_dei(rate.execute(i), dei);
    }
}

control EvcControl(inout headers_t hdr, inout meta_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    BandwidthProfile(1024) from_uni;
    BandwidthProfile(1024) from_nni;

    action to_evc(EvcId_t evc, vid_t svid, PortId_t port) {
        meta.evc = { evc, svid, port };
        meta.mapped = true;
    }
    action unmapped() {
        meta.evc = NO_EVC;
        meta.mapped = false;
    }
    // An untagged or priority-tagged frame maps by port alone (vid 0).
    table uni_map {
        key = {
            istd.input_port : exact @name("port");
            meta.evc.svid   : exact @name("cvid");
        }
        actions = { to_evc; unmapped; }
        const default_action = unmapped();
        size = 4096;
    }
    table nni_map {
        key = { hdr.tags[0].vid : exact @name("svid"); }
        actions = { to_evc; unmapped; }
        const default_action = unmapped();
        size = 4096;
    }

    apply {
        bit<1> dei = 0;
        if (istd.input_port != NNI_PORT) {
            // The customer's VLAN, borrowed as the key before the EVC fills it in.
            meta.evc.svid = hdr.tags[0].isValid() ? hdr.tags[0].vid : 0;
            if (hdr.tags[1].isValid() ||
                (hdr.tags[0].isValid() && hdr.eth.ether_type == (bit<16>) tpid_t.STAG)) {
                meta.mapped = false;   // one C-tag at most: no room to push an S-tag
            } else {
                uni_map.apply();
            }
            if (meta.mapped) {
                dei = hdr.tags[0].isValid() ? hdr.tags[0].dei : 1w0;
                from_uni.apply(meta.evc.id, dei, meta.colour);
                hdr.tags.push_front(1);
                hdr.tags[0].setValid();
                hdr.tags[0].pcp = hdr.tags[1].isValid() ? hdr.tags[1].pcp : 3w0;
                hdr.tags[0].dei = meta.colour == PNA_MeterColor_t.GREEN ? 1w0 : 1w1;
                hdr.tags[0].vid = meta.evc.svid;
                hdr.tags[0].ether_type = hdr.eth.ether_type;
                hdr.eth.ether_type = (bit<16>) tpid_t.STAG;
                meta.evc.port = NNI_PORT;
            }
        } else if (hdr.tags[0].isValid() && hdr.eth.ether_type == (bit<16>) tpid_t.STAG) {
            nni_map.apply();
            if (meta.mapped) {
                from_nni.apply(meta.evc.id, hdr.tags[0].dei, meta.colour);
                hdr.eth.ether_type = hdr.tags[0].ether_type;
                hdr.tags.pop_front(1);
            }
        } else {
            meta.mapped = false;
        }
        if (!meta.mapped || meta.colour == PNA_MeterColor_t.RED) {
            drop_packet();
        } else {
            send_to_port(meta.evc.port);
        }
    }
}

control EvcDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.tags);
    }
}

PNA_NIC(EvcParser(), EvcControl(), EvcDeparser()) main;
