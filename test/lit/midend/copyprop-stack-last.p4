// REQUIRES: p4include
// A stack's next, last and lastIndex name whichever element the stack has
// reached: a value read through them is read again after nothing that may
// move the stack or write its elements, and the variable that saved it is
// kept past an extract or a write of an element.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --top4 MidEnd_.*_LocalCopyPropagation --dump %t -o %t/out.json %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck %s --input-file %t/copyprop-stack-last-0001-P4::VESKA::PnaNicMidEnd_*_LocalCopyPropagation.p4
#include <core.p4>
#include <pna.p4>

header vlan_t { bit<16> tci; bit<16> type; }
struct headers_t { vlan_t[3] vl; }
struct meta_t { bit<16> outer; bit<32> index; bit<16> kept; bit<16> same; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    // CHECK-LABEL: state start {
    state start {
        pkt.extract(hdr.vl.next);
        bit<16> outer = hdr.vl.last.type;
        bit<32> index = hdr.vl.lastIndex;
        bit<16> same = hdr.vl.last.tci;
        meta.same = same;
        // CHECK: meta.same = hdr.vl.last.tci;
        pkt.extract(hdr.vl.next);
        meta.outer = outer;
        meta.index = index;
        // CHECK: pkt.extract<vlan_t>(hdr.vl.next);
        // CHECK-NEXT: meta.outer = outer_0;
        // CHECK-NEXT: meta.index = index_0;
        bit<16> kept = hdr.vl.last.type;
        hdr.vl[1].type = 0x800;
        meta.kept = kept;
        // CHECK: hdr.vl[1].type = 16w0x800;
        // CHECK-NEXT: meta.kept = kept_0;
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { send_to_port((PortId_t)32w1); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.vl); }
}

PNA_NIC(P(), C(), D()) main;
