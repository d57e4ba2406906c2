// An EVPN provider edge over MPLS on the PNA NIC, with all-active
// multihoming. From the core, a frame comes under a transport label (when
// the penultimate hop left it), the EVPN label of its MAC-VRF (a unicast
// or a BUM label) and, for BUM traffic from a peer on a shared Ethernet
// segment, an ESI label; a control word follows. Known unicast goes to
// the attachment port the MAC table names. BUM traffic goes to the bridge
// domain's port when this PE is the designated forwarder there, and never
// back into the segment it came from (split horizon by the ESI label).
// From an attachment port, a frame for a remote MAC is encapsulated: an
// outer Ethernet header to the next hop, the remote EVPN label, the
// transport label and a control word are pushed.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_MPLS = 0x8847;
const bit<48> MY_MAC = 0x02aa00000001;

error { NoControlWord }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header mpls_t { bit<20> label; bit<3> tc; bit<1> bos; bit<8> ttl; }
header cw_t { bit<4> zero; bit<12> flags; bit<16> seq; }

struct headers_t {
    ethernet_t outer;
    mpls_t[3]  mpls;
    cw_t       cw;
    ethernet_t inner;
}

struct metadata_t {
    bool    from_core;
    bit<12> bd;
    bool    bum;
    bit<24> source_es;
    bit<24> port_es;
    bit<1>  df;
}

parser PeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        // Core ports are 64 and above.
        transition select((PortIdUint_t) istd.input_port) {
            0 .. 63: access;
            default: core;
        }
    }
    state access {
        meta.from_core = false;
        pkt.extract(hdr.inner);
        transition accept;
    }
    state core {
        meta.from_core = true;
        pkt.extract(hdr.outer);
        transition select(hdr.outer.etherType) {
            ETHERTYPE_MPLS: labels;
            default: accept;
        }
    }
    state labels {
        pkt.extract(hdr.mpls.next);
        transition select(hdr.mpls.last.bos) {
            1: payload;
            default: labels;
        }
    }
    // The peers are configured to send the control word: an inner MAC
    // may start with a zero nibble too, so it cannot be guessed.
    state payload {
        pkt.extract(hdr.cw);
        verify(hdr.cw.zero == 0, error.NoControlWord);
        pkt.extract(hdr.inner);
        transition accept;
    }
}

control CoreSide(inout headers_t hdr, inout metadata_t meta) {
    action drop() { drop_packet(); }
    action mac_vrf(bit<12> bd, bit<1> bum) {
        meta.bd = bd;
        meta.bum = bum == 1;
    }
    action transport() { hdr.mpls.pop_front(1); }
    table evpn_labels {
        key = { hdr.mpls[0].label: exact; }
        actions = { mac_vrf; NoAction; }
        const default_action = NoAction();
        size = 4096;
    }
    table transport_labels {
        key = { hdr.mpls[0].label: exact; hdr.mpls[0].bos: exact; }
        actions = { transport; NoAction; }
        const default_action = NoAction();
        size = 64;
    }

    action segment(bit<24> es) { meta.source_es = es; }
    table esi_labels {
        key = { hdr.mpls[1].label: exact; }
        actions = { segment; NoAction; }
        const default_action = NoAction();
        size = 256;
    }

    action to_port(PortId_t p) { send_to_port(p); }
    action bum_port(PortId_t p, bit<24> es, bit<1> df) {
        meta.port_es = es;
        meta.df = df;
        send_to_port(p);
    }
    table macs {
        key = { meta.bd: exact; hdr.inner.dst: exact; }
        actions = { to_port; drop; }
        const default_action = drop();
        size = 65536;
    }
    table bum_ports {
        key = { meta.bd: exact; }
        actions = { bum_port; drop; }
        const default_action = drop();
        size = 4096;
    }

    apply {
        transport_labels.apply();
        meta.source_es = 0;
        // A later send would undo a drop: unknown labels end here.
        if (!evpn_labels.apply().hit) {
            drop();
            return;
        }
        if (hdr.mpls[0].bos == 0 && !esi_labels.apply().hit) {
            drop();
            return;
        }
        if (!meta.bum) {
            macs.apply();
        } else {
            bum_ports.apply();
            if (meta.df == 0 || (meta.source_es != 0 && meta.source_es == meta.port_es)) {
                drop();
            }
        }
        hdr.outer.setInvalid();
        hdr.mpls[0].setInvalid();
        hdr.mpls[1].setInvalid();
        hdr.mpls[2].setInvalid();
        hdr.cw.setInvalid();
    }
}

control AccessSide(inout headers_t hdr, in PortId_t port) {
    bit<12> bd;
    action drop() { drop_packet(); }
    action set_bd(bit<12> b) { bd = b; }
    table port_bds {
        key = { port: exact; }
        actions = { set_bd; drop; }
        const default_action = drop();
        size = 64;
    }
    action local(PortId_t p) { send_to_port(p); }
    action remote(bit<20> evpn_label, bit<20> transport_label, bit<48> nexthop, PortId_t p) {
        hdr.outer.setValid();
        hdr.outer.dst = nexthop;
        hdr.outer.src = MY_MAC;
        hdr.outer.etherType = ETHERTYPE_MPLS;
        hdr.mpls.push_front(2);
        hdr.mpls[0].setValid();
        hdr.mpls[0] = { transport_label, 0, 0, 64 };
        hdr.mpls[1].setValid();
        hdr.mpls[1] = { evpn_label, 0, 1, 64 };
        hdr.cw.setValid();
        hdr.cw = { 0, 0, 0 };
        send_to_port(p);
    }
    table macs {
        key = { bd: exact; hdr.inner.dst: exact; }
        actions = { local; remote; drop; }
        const default_action = drop();
        size = 65536;
    }
    apply {
        bd = 0;
        if (port_bds.apply().hit) {
            macs.apply();
        }
    }
}

control PeControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    CoreSide() core;
    AccessSide() access;
    apply {
        if (istd.parser_error != error.NoError || !hdr.inner.isValid()) {
            drop_packet();
            exit;
        }
        if (meta.from_core) {
            core.apply(hdr, meta);
        } else {
            access.apply(hdr, istd.input_port);
        }
    }
}

control PeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.outer);
        pkt.emit(hdr.mpls);
        pkt.emit(hdr.cw);
        pkt.emit(hdr.inner);
    }
}

PNA_NIC(PeParser(), PeControl(), PeDeparser()) main;
