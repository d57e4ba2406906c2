// REQUIRES: p4include, pna-backend
// A `+:` slice whose base is known only at run time is read through a
// shift, which is no place to store into: as the target of an assignment
// it is refused at the slice as written. With a constant base it is a
// plain slice and may be assigned.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: %qzm-pna -DCONSTANT -o %t/constant.json %s
// RUN: %veska-json-check %t/constant.json
// CHECK: plus-slice-runtime-target.p4([[# @LINE+17]]): [--Werror=target-error] error: hdr.h.c{{\[}}hdr.h.a[2:0] +: 4]: a slice whose base is known only at run time cannot be assigned on this target
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; }
struct headers_t { h_t h; }
struct metadata_t { }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.b = hdr.h.c[hdr.h.a[2:0] +: 4] ++ 4w0;
#if defined(CONSTANT)
        hdr.h.c[2 +: 4] = hdr.h.b[3:0];
#else
        hdr.h.c[hdr.h.a[2:0] +: 4] = hdr.h.b[3:0];
#endif
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
