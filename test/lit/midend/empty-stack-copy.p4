// REQUIRES: p4include, pna-backend
// Copying a struct that holds a header stack of size 0 copies nothing for
// the stack; such a copy once stopped the compiler.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck %s < %t.json
// RUN: %qzm-pna -DLOCAL -o %t.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck %s < %t.json
// QUIET-NOT: {{error:|warning:|Compiler Bug}}
// CHECK: "header_stacks" : [
// CHECK: "size" : 0,
// CHECK-NEXT: "header_ids" : []
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct headers_t { h_t h; h_t[0] s; }
struct meta_t { }

#if !defined(LOCAL)
void f(inout headers_t hdr) { hdr.h.a = 1; }
#endif

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
#if defined(LOCAL)
    apply { headers_t c = hdr; c.h.a = 2; hdr = c; }
#else
    apply { f(hdr); }
#endif
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
