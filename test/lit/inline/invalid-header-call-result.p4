// REQUIRES: p4include, pna-backend
// Writing a function's result into a field of a header that the call made
// invalid is the caller's own access: the warning names the header as the
// caller wrote it and stands at the write, not at the call (which is named
// only for an access in the callee's body).
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not=warning:
// RUN: %veska-json-check %t.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; h_t g; }
struct M { }
bit<8> drop(inout h_t h) { h.setInvalid(); return 1; }
bit<8> read(in h_t h) { return h.a; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.g); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.b = drop(hdr.h);
// CHECK: invalid-header-call-result.p4([[# @LINE - 1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header hdr.h{{$}}
// CHECK-NEXT: hdr.h.b = drop(hdr.h);
// CHECK-NEXT: {{^ *}}^^^^^{{$}}
        hdr.g.b = read(hdr.h);
// CHECK: invalid-header-call-result.p4([[# @LINE - 1]]): [--Wwarn=invalid-header] warning: read(hdr.h): accessing a field of an invalid header h{{$}}
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.g); }
}
PNA_NIC(P(), C(), D()) main;
