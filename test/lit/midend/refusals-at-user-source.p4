// REQUIRES: p4include
// What the target cannot run is refused at the statement the user wrote,
// in the user's terms, never at a declaration or a type the compiler made:
// a lookahead wider than any bit string, an extern read that would run only
// where a condition in an action holds, and (without optimisation) a switch
// inside a function that is not inlined.
// RUN: %not %qzm-pna -DWIDE %s 2>&1 | FileCheck --check-prefix=WIDE --implicit-check-not=error: %s
// WIDE: refusals-at-user-source.p4(36): [--Werror=unsupported] error: pkt.lookahead<big_t>(): big_t is 2056 bits wide; Compiler only supports widths up to 2048
// RUN: %not %qzm-pna -DREAD %s 2>&1 | FileCheck --check-prefix=READ --implicit-check-not=error: %s
// READ: refusals-at-user-source.p4(49): [--Werror=target-error] error: meta.m = r.read(1): Conditional execution in actions unsupported on this target
// RUN: %not %qzm-pna -O0 -DSWITCH %s 2>&1 | FileCheck --check-prefix=SWITCH --implicit-check-not=error: %s
// SWITCH: refusals-at-user-source.p4(57): [--Werror=unsupported] error: sw: calling a function is not supported without optimisation ("-O0" does not inline functions)
// The same programs compile where the construct is allowed.
// RUN: %qzm-pna -o %t.json -DSWITCH %s
// RUN: %qzm-pna -o %t.json -DREAD -DUNCONDITIONAL %s
#include <core.p4>
#include <pna.p4>

struct big_t { bit<2048> w; bit<8> z; }
struct H { }
#ifdef WIDE
struct M { big_t big; bit<8> m; }
#else
struct M { bit<8> m; }
#endif

bit<8> sw(in bit<8> v) {
    bit<8> r = 0;
    switch (v) { 1: { r = 10; } }
    return r;
}

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
#ifdef WIDE
        meta.big = pkt.lookahead<big_t>();
#endif
        transition accept;
    }
}

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Register<bit<8>, bit<8>>(256) r;
    action a() {
#ifdef UNCONDITIONAL
        meta.m = r.read(1);
#else
        if (meta.m == 3) { meta.m = r.read(1); }
#endif
    }
    apply {
#ifdef READ
        a();
#endif
#ifdef SWITCH
        meta.m = sw(meta.m);
#endif
    }
}

control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}

PNA_NIC(P(), C(), D()) main;
