// REQUIRES: p4include, pna-backend
// An out parameter left unset is reported at the parameter; a noWarn of the
// parameter itself silences that report, as one of its function, action,
// control or parser does.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --check-prefix=WARN %s --implicit-check-not=warning:
// RUN: %qzm-pna '-DQUIET=@noWarn("uninitialized-out-param")' -o %t.quiet.json %s 2>&1 \
// RUN:   | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: warning:
// RUN: %veska-json-check %t.quiet.json
#include <core.p4>
#include <pna.p4>
#ifndef QUIET
#define QUIET
#endif
header e_t { bit<8> v; }
struct H { e_t x; }
struct M { bit<8> a; bit<8> b; bit<8> c; bit<8> d; }
// WARN: out-parameter-nowarn.p4([[# @LINE+1]]): [--Wwarn=uninitialized-out-param] warning: out parameter 'o' may be uninitialized when 'Sub' terminates
parser Sub(packet_in pkt, QUIET out bit<8> o) {
    state start { transition accept; }
}
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    Sub() sub;
    state start { pkt.extract(hdr.x); sub.apply(pkt, meta.d); transition accept; }
}
// WARN: out-parameter-nowarn.p4([[# @LINE+1]]): [--Wwarn=uninitialized-out-param] warning: out parameter 'o' may be uninitialized when 'f' terminates
bit<8> f(QUIET out bit<8> o, in bit<8> i) { if (i == 0) { o = 1; } return i; }
// WARN: out-parameter-nowarn.p4([[# @LINE+1]]): [--Wwarn=uninitialized-out-param] warning: out parameter 'o' may be uninitialized when 'Inner' terminates
control Inner(QUIET out bit<8> o) {
    apply { }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
// WARN: out-parameter-nowarn.p4([[# @LINE+1]]): [--Wwarn=uninitialized-out-param] warning: out parameter 'o' may be uninitialized when 'ac' terminates
    action ac(QUIET out bit<8> o, in bit<8> i) { if (i == 0) { o = 1; } }
    Inner() inner;
    apply {
        ac(meta.a, 1);
        hdr.x.v = f(meta.b, hdr.x.v);
        inner.apply(meta.c);
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.x); }
}
PNA_NIC(P(), C(), D()) main;
