// Layer-2 protocol tunnelling on the NIC of a provider edge box. Each
// customer port belongs to one service VLAN: its frames leave on the uplink
// with that S-tag pushed, and the frames of the service VLAN come back to
// it with the S-tag popped. The customer's control protocols (STP, CDP,
// VTP, PVST+, LLDP) must cross the provider network without the provider's
// switches taking them for their own: on the way in their destination is
// replaced by the tunnelling address 01:00:0c:cd:cd:d0; on the way out the
// original address is put back from what the frame carries (an LLC, SNAP
// or EtherType header names the protocol). LACP and the other slow
// protocols are the link's own: they go to the box's daemon. Pause frames
// and unknown link-local addresses are sunk.
//
// A meter per customer port limits the tunnelled frames (a customer loop
// must not flood the provider network with BPDUs); those over the rate are
// sunk and counted. The restore table has a direct counter per protocol.
#include <core.p4>
#include <pna.p4>

const bit<16> TPID_STAG = 0x88a8;
const bit<16> ETHERTYPE_LLDP = 0x88cc;
const bit<48> L2PT_ADDRESS = 0x01000ccdcdd0;
const bit<48> STP_ADDRESS = 0x0180c2000000;
const bit<48> CISCO_ADDRESS = 0x01000ccccccc;
const bit<48> PVST_ADDRESS = 0x01000ccccccd;
const bit<48> LLDP_ADDRESS = 0x0180c200000e;

const PortId_t DAEMON_VPORT = (PortId_t) 32w0x100;
const PortId_t SINK_VPORT = (PortId_t) 32w0x1ff;

header addresses_t { bit<48> dstAddr; bit<48> srcAddr; }
header stag_t { bit<16> tpid; bit<3> pcp; bit<1> dei; bit<12> vid; }
header type_t { bit<16> typeLen; }
header llc_t { bit<8> dsap; bit<8> ssap; bit<8> ctl; }
header snap_t { bit<24> oui; bit<16> pid; }

struct headers_t {
    addresses_t addresses;
    stag_t      stag;
    type_t      type;
    llc_t       llc;
    snap_t      snap;
}

struct metadata_t { }

parser L2ptParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.addresses);
        transition select(pkt.lookahead<bit<16>>()) { TPID_STAG: parse_stag; default: parse_type; }
    }
    state parse_stag { pkt.extract(hdr.stag); transition parse_type; }
    state parse_type {
        pkt.extract(hdr.type);
        transition select(hdr.type.typeLen) { 0 .. 0x5ff: parse_llc; default: accept; }
    }
    state parse_llc {
        pkt.extract(hdr.llc);
        transition select(hdr.llc.dsap, hdr.llc.ssap, hdr.llc.ctl) {
            (0xaa, 0xaa, 0x03): parse_snap;
            default: accept;
        }
    }
    state parse_snap { pkt.extract(hdr.snap); transition accept; }
}

control L2ptControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) restored;
    Meter<bit<8>>(256, PNA_MeterType_t.PACKETS) bpdu_rate;
    Register<bit<32>, bit<8>>(256) bpdus_capped;

    bit<12> svid = 0;
    PortId_t uplink = (PortId_t) 0;
    bit<8> portIndex = 0;
    PortId_t customerPort = (PortId_t) 0;
    bool fromCustomer = false;

    action customer(bit<12> service_vlan, PortId_t uplink_port, bit<8> index) {
        svid = service_vlan;
        uplink = uplink_port;
        portIndex = index;
        fromCustomer = true;
    }
    action provider() {}
    table ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { customer; provider; }
        const default_action = provider();
        size = 256;
    }

    action tunnel() {}
    action link_local() { send_to_port(DAEMON_VPORT); exit; }
    action discard() { send_to_port(SINK_VPORT); exit; }
    action ordinary() {}
    table customer_protocols {
        key = { hdr.addresses.dstAddr : ternary @name("destination"); }
        actions = { tunnel; link_local; discard; ordinary; }
        const default_action = ordinary();
        const entries = {
            STP_ADDRESS     : tunnel();
            CISCO_ADDRESS   : tunnel();
            PVST_ADDRESS    : tunnel();
            LLDP_ADDRESS    : tunnel();
            0x0180c2000002  : link_local();     // slow protocols
            0x0180c2000001  : discard();        // pause
            L2PT_ADDRESS    : discard();        // a customer may not use it
            0x0180c2000000 &&& 0xfffffffffff0 : discard();
        }
        size = 32;
    }

    action service_of(PortId_t port) { customerPort = port; }
    action no_service() { send_to_port(SINK_VPORT); exit; }
    table services {
        key = { hdr.stag.vid : exact @name("service_vlan"); }
        actions = { service_of; no_service; }
        const default_action = no_service();
        size = 4096;
    }

    action restore(bit<48> address) { restored.count(); hdr.addresses.dstAddr = address; }
    action unknown_protocol() { restored.count(); send_to_port(SINK_VPORT); exit; }
    table protocols {
        key = {
            hdr.type.typeLen  : range @name("type_or_length");
            hdr.llc.isValid() : exact @name("llc");
            hdr.llc.dsap      : ternary @name("dsap");
            hdr.snap.isValid(): exact @name("snap");
            hdr.snap.oui      : ternary @name("oui");
            hdr.snap.pid      : ternary @name("pid");
        }
        actions = { restore; unknown_protocol; }
        const default_action = unknown_protocol();
        pna_direct_counter = restored;
        const entries = {
            (ETHERTYPE_LLDP .. ETHERTYPE_LLDP, false, _, false, _, _) : restore(LLDP_ADDRESS);
            (0 .. 0x5ff, true, 0x42, false, _, _)                 : restore(STP_ADDRESS);
            (0 .. 0x5ff, true, 0xaa, true, 0x00000c, 0x2000)      : restore(CISCO_ADDRESS);  // CDP
            (0 .. 0x5ff, true, 0xaa, true, 0x00000c, 0x2003)      : restore(CISCO_ADDRESS);  // VTP
            (0 .. 0x5ff, true, 0xaa, true, 0x00000c, 0x010b)      : restore(PVST_ADDRESS);
        }
        size = 16;
    }

    apply {
        ports.apply();
        if (fromCustomer) {
            if (hdr.stag.isValid()) {
                send_to_port(SINK_VPORT);       // customers send no S-tags
                return;
            }
            switch (customer_protocols.apply().action_run) {
                tunnel: {
                    if (bpdu_rate.execute(portIndex) == PNA_MeterColor_t.RED) {
                        bpdus_capped.write(portIndex, bpdus_capped.read(portIndex) + 1);
                        send_to_port(SINK_VPORT);
                        return;
                    }
                    hdr.addresses.dstAddr = L2PT_ADDRESS;
                }
                default: {}
            }
            hdr.stag.setValid();
            hdr.stag.tpid = TPID_STAG;
            hdr.stag.pcp = 0;
            hdr.stag.dei = 0;
            hdr.stag.vid = svid;
            send_to_port(uplink);
        } else {
            if (!hdr.stag.isValid()) {
                send_to_port(DAEMON_VPORT);     // the provider network's own
                return;
            }
            services.apply();
            if (hdr.addresses.dstAddr == L2PT_ADDRESS) {
                protocols.apply();
            }
            hdr.stag.setInvalid();
            send_to_port(customerPort);
        }
    }
}

control L2ptDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.addresses);
        pkt.emit(hdr.stag);
        pkt.emit(hdr.type);
        pkt.emit(hdr.llc);
        pkt.emit(hdr.snap);
    }
}

PNA_NIC(L2ptParser(), L2ptControl(), L2ptDeparser()) main;
