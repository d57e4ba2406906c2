// REQUIRES: p4include
// Messages about a generic function's copy name the function as written and
// point at it too, and an out parameter left unset is reported once, at the
// function: the copy back at the call, which read the compiler's variable
// (x_0), warned again.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not=warning: --implicit-check-not=error:
// CHECK:      function-copy-names.p4([[# @LINE + 14]]): [--Wwarn=uninitialized-out-param] warning: out parameter 'y' may be uninitialized when 'set' terminates
// CHECK:      function-copy-names.p4([[# @LINE + 12]]): [--Wwarn=uninitialized-out-param] warning: out parameter 'x' may be uninitialized when 'mk' terminates
// CHECK:      function-copy-names.p4([[# @LINE + 11]])
// CHECK-NEXT: void mk<T>(out T x) { }
// CHECK-NEXT: {{^     \^\^$}}
// RUN: %not %qzm-pna -DDONTCARE %s 2>&1 | FileCheck %s --check-prefix=DONTCARE --implicit-check-not=error:
// DONTCARE: function-copy-names.p4([[# @LINE + 22]]): [--Werror=type-error] error: Cannot infer a concrete return type for this call of id(meta.x)
#include <core.p4>
#include <pna.p4>
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct H { eth_t eth; }
struct M { bit<32> x; bit<8> y; }

void mk<T>(out T x) { }
void set(out bit<8> y) { }
#ifdef DONTCARE
T id<T>(in T x) { return x; }
#endif

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        mk(meta.x);
        set(meta.y);
#ifdef DONTCARE
        meta.x = id<_>(meta.x);
#endif
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}
PNA_NIC(P(), C(), D()) main;
