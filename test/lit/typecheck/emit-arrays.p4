// REQUIRES: p4-parser, p4include
// Only an array of headers or header unions is a stack that emit can write;
// an array of bits or of structs, alone or inside what is emitted, gets the
// argument error emit gives any other non-header.
// RUN: %not %qzm-pna -DBITS %s 2>&1 | FileCheck -DARG=hdr.s %s
// RUN: %not %qzm-pna -DWHOLE %s 2>&1 | FileCheck -DARG=hdr %s
// RUN: %not %qzm-pna -DLIST %s 2>&1 | FileCheck "-DARG={ hdr.s }" %s
// RUN: %not %qzm-pna -DSTRUCTS %s 2>&1 | FileCheck -DARG=hdr.p %s
// Stacks of headers and of unions are emitted.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --check-prefix=OK --allow-empty %s
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
header_union u_t { h_t x; }
struct ps_t { bit<8> p; }
struct H {
    h_t[2] stack;
    u_t[2] unions;
#if defined(BITS) || defined(WHOLE) || defined(LIST)
    bit<8>[2] s;
#elif defined(STRUCTS)
    ps_t[2] p;
#endif
}
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.stack[0]); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply {
#if defined(BITS)
        pkt.emit(hdr.s);
#elif defined(WHOLE)
        pkt.emit(hdr);
#elif defined(LIST)
        pkt.emit({ hdr.s });
#elif defined(STRUCTS)
        pkt.emit(hdr.p);
#endif
        pkt.emit(hdr.stack);
        pkt.emit(hdr.unions);
    }
}
PNA_NIC(P(), C(), D()) main;
// CHECK-NOT: Compiler Bug
// CHECK: emit-arrays.p4({{[0-9]+}}): [--Werror=type-error] error: pkt.emit([[ARG]]): argument must be a header, stack or union, or a struct or tuple of such types
// CHECK-NOT: Compiler Bug
// OK-NOT: {{.}}
