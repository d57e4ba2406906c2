// A write after the emit to a stack element picked at run time may reach an
// element already emitted, which the target would send with the new value:
// it is refused as a write to a named emitted element is. A write before
// the emit, or to a stack none of whose elements is emitted yet, is fine.
// REQUIRES: p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/ok.json %s 2>&1 | FileCheck --allow-empty --check-prefix=OK-ERR %s
// RUN: %veska-json-check %t/ok.json
// RUN: %not %qzm-pna -o %t/bad.json -DRUNTIME %s 2>&1 | FileCheck --check-prefix=RUNTIME %s
// RUN: %not %qzm-pna -o %t/bad.json -DLOCAL %s 2>&1 | FileCheck --check-prefix=LOCAL %s
// RUN: test ! -e %t/bad.json
// OK-ERR-NOT: error
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t[2] s; h_t[2] t; }
struct M { bit<8> x; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.s[0]); pkt.extract(hdr.s[1]);
        pkt.extract(hdr.t[0]); pkt.extract(hdr.t[1]);
        m.x = hdr.s[0].a;
        transition accept;
    }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply {
        hdr.s[m.x[0:0]].a = 2;
        pkt.emit(hdr.s);
        hdr.t[m.x[1:1]].a = 3;
        pkt.emit(hdr.t);
#ifdef RUNTIME
// RUNTIME: deparser-write-after-emit-runtime-index.p4([[#@LINE+1]]): [--Werror=unsupported] error: hdr.s[m.x[0:0]].a = 1: writes hdr.s[m.x[0:0]] after the deparser has emitted it
        hdr.s[m.x[0:0]].a = 1;
#endif
#ifdef LOCAL
        bit<1> i = m.x[0:0];
// LOCAL: deparser-write-after-emit-runtime-index.p4([[#@LINE+1]]): [--Werror=unsupported] error: hdr.t[i].a = 7: writes hdr.t[i] after the deparser has emitted it
        hdr.t[i].a = 7;
#endif
    }
}
PNA_NIC(P(), C(), D()) main;
