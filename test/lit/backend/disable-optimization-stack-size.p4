// REQUIRES: p4include, pna-backend
// The size of a header stack (or of a stack of unions) read inside a block
// annotated @disable_optimization, where it is left unfolded, is the
// stack's size: the uninitialised-read check reads no storage for it, and
// the pipeline has its value, in a condition too (the checker takes it).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/assignments.py --parser %t/out.json | FileCheck --check-prefix=PARSER %s
// RUN: python3 %S/Inputs/assignments.py %t/out.json | FileCheck %s
// QUIET-NOT: {{error|warning|Compiler Bug}}
// PARSER: h.b = 3
// CHECK-DAG: h.a = 5
// CHECK-DAG: h.b = 1
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
header g_t { bit<16> w; }
header_union u_t { h_t h; g_t g; }
struct H { h_t h; h_t[3] st; u_t[2] us; }
struct M { }
parser MyP(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        @disable_optimization { hdr.h.b = (bit<8>)hdr.st.size; }
        transition accept;
    }
}
control MyC(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
            inout pna_main_output_metadata_t ostd) {
    apply {
        @disable_optimization {
            hdr.h.a = (bit<8>)hdr.st.size + (bit<8>)hdr.us.size;
            if (hdr.st.size == 3) { hdr.h.b = 1; }
        }
    }
}
control MyD(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(MyP(), MyC(), MyD()) main;
