// REQUIRES: p4include
// Newtypes become typedefs (without their annotations) and casts to them
// go; serializable enums give way to their underlying types and values,
// and their declarations go.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -T eliminateNewtype:2,eliminateSerEnums:2 --top4 "MidEnd_.*_Eliminate(Newtype|SerEnums)" --dump %t %s 2>&1 \
// RUN:   | FileCheck --check-prefix=LOG %s
// LOG-DAG: Removing cast
// LOG-DAG: Replacing
// RUN: FileCheck --check-prefix=NEWTYPE %s --input-file %t/serenums-newtypes-0001-P4::VESKA::PnaNicMidEnd_*_EliminateNewtype.p4
// RUN: FileCheck --check-prefix=SERENUM %s --input-file %t/serenums-newtypes-0002-P4::VESKA::PnaNicMidEnd_*_EliminateSerEnums.p4
#include <core.p4>
#include <pna.p4>

enum bit<8> E { A = 1, B = 2 }
@name("tee") type bit<32> T;
header h_t {
    E e;
    bit<8> raw;
    bit<32> word;
}
struct headers_t { h_t h; }
struct meta_t { T t; T u; }

// NEWTYPE:      enum bit<8> E {
// NEWTYPE:      typedef bit<32> T;
// SERENUM-NOT:  enum bit<8> E
// SERENUM:      typedef bit<32> T;
// SERENUM:      header h_t {
// SERENUM-NEXT:     bit<8>  e;

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition accept;
    }
}

// NEWTYPE-LABEL: control C(
// NEWTYPE:         meta.t = hdr.h.word;
// NEWTYPE-NEXT:    meta.u = 32w5;
// NEWTYPE-NEXT:    hdr.h.word = (bit<32>)meta.t;
// SERENUM-LABEL: control C(
// SERENUM:         if (hdr.h.e == 8w2) {
// SERENUM-NEXT:        hdr.h.raw = {{(\(bit<8>\))?}}8w1;
// SERENUM-NEXT:        hdr.h.e = (bit<8>)hdr.h.raw;
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        meta.t = (T)hdr.h.word;
        meta.u = (T)32w5;
        hdr.h.word = (bit<32>)meta.t;
        if (hdr.h.e == E.B) {
            hdr.h.raw = (bit<8>)E.A;
            hdr.h.e = (E)hdr.h.raw;
        }
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
