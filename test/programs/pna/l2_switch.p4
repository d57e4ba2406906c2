// An L2 switch on the PNA NIC: forward by destination MAC, learn nothing,
// flood unknown destinations to a default port.
#include <core.p4>
#include <pna.p4>

typedef bit<48> MacAddr_t;

header ethernet_t {
    MacAddr_t dstAddr;
    MacAddr_t srcAddr;
    bit<16> etherType;
}

struct headers_t {
    ethernet_t ethernet;
}

struct metadata_t {
    bool known;
}

parser SwitchParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition accept;
    }
}

control SwitchControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    action forward(PortId_t port) {
        send_to_port(port);
        meta.known = true;
    }
    action flood() {
        send_to_port((PortId_t)32w0);
    }
    action drop() {
        drop_packet();
    }
    table dmac {
        key = { hdr.ethernet.dstAddr : exact; }
        actions = { forward; flood; @defaultonly drop; }
        default_action = flood();
        size = 4096;
    }
    apply {
        meta.known = false;
        if (hdr.ethernet.isValid()) {
            dmac.apply();
        } else {
            drop();
        }
    }
}

control SwitchDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
    }
}

PNA_NIC(SwitchParser(), SwitchControl(), SwitchDeparser()) main;
