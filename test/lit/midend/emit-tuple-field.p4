// REQUIRES: p4include
// Emitting a field of tuple type emits its components in order, as emitting
// each component by its index does; a list expression of headers likewise.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: FileCheck %s < %t/out.json
// RUN: %qzm-pna -DBY_INDEX -o %t/by-index.json %s
// RUN: diff %t/out.json %t/by-index.json
#include <core.p4>
#include <pna.p4>

header a_t { bit<8> a; }
header b_t { bit<16> b; }
struct headers_t { a_t first; tuple<a_t, b_t> pair; b_t last; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.first);
        pkt.extract(hdr.pair[0]);
        pkt.extract(hdr.pair[1]);
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply {
#if defined(BY_INDEX)
        pkt.emit(hdr.first);
        pkt.emit(hdr.pair[0]);
        pkt.emit(hdr.pair[1]);
        pkt.emit(hdr.last);
#else
        pkt.emit({hdr.first, hdr.pair, hdr.last});
#endif
    }
}

PNA_NIC(P(), C(), D()) main;

// CHECK:      "deparsers" : [
// CHECK:        "order" : ["_first{{[0-9]*}}", "_pair_f0{{[0-9]*}}", "_pair_f1{{[0-9]*}}", "_last{{[0-9]*}}"],
