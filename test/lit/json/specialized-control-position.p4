// REQUIRES: p4include, pna-backend
// A control given constructor arguments is compiled from a copy made for
// them; the pipeline and the deparser still stand at the control's name.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(o['name'], o['source_info']['line'], o['source_info']['column'], o['source_info']['source_fragment']) for o in d['pipelines'] + d['deparsers']]" %t/out.json | FileCheck %s
// CHECK:      main_control [[# @LINE + 13]] 8 C
// CHECK-NEXT: main_deparser [[# @LINE + 17]] 8 D
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd)(bit<8> k) {
    apply { hdr.h.a = k; }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd)(bool e) {
    apply { if (e) { pkt.emit(hdr.h); } }
}

PNA_NIC(P(), C(8w5), D(true)) main;
