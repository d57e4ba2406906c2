// REQUIRES: p4include, pna-backend
// A typedef stands for the type it names wherever that type is looked at:
// a header reset as a sub-parser's out argument, an extern constructed in
// place or passed as a constructor argument, an unused extern instance
// (kept), the deparser's packet_out, the enumerations of pna.p4 given to
// externs and table properties, and the main package (P4Info's
// architecture and externs).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --p4runtime-files %t/out.p4info.txtpb %s 2>&1 | FileCheck --check-prefix=WARN %s --implicit-check-not=warning: --implicit-check-not=error:
// WARN: warning: 'unused' is unused
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck --check-prefix=JSON %s < %t/out.json
// RUN: FileCheck --check-prefix=INFO %s < %t/out.p4info.txtpb
// JSON-DAG: "name" : "C.unused"
// JSON-DAG: "name" : "C.s.r"
// JSON-DAG: "op" : "remove_header"
// INFO: arch: "pna"
// INFO-DAG: registers {
// INFO-DAG: counters {
// INFO-DAG: idle_timeout_behavior: NOTIFY_CONTROL
#include <core.p4>
#include <pna.p4>
typedef packet_out Out_t;
typedef Register<bit<8>, bit<8>> R8_t;
typedef R8_t R8b_t;
typedef PNA_CounterType_t CT;
typedef PNA_IdleTimeout_t IT;
header h_t { bit<16> a; bit<8> b; bit<16> c; }
typedef h_t H2;
struct S { H2 x; }
struct H { h_t h; S s; }
struct M { }
typedef PNA_NIC<H, M> Nic_t;
parser Sub(packet_in pkt, out H2 o) { state start { transition accept; } }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    Sub() sp;
    state start { pkt.extract(hdr.h); pkt.extract(hdr.s.x); sp.apply(pkt, hdr.s.x); transition accept; }
}
control Use(inout h_t h)(R8_t r) {
    apply { r.write(0, h.b); }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    R8b_t(16) unused;
    Counter<bit<32>, bit<8>>(256, CT.PACKETS) cnt;
    Use(R8_t(16)) s;
    action set(bit<8> v) { hdr.h.b = v; }
    table t {
        key = { hdr.h.a : exact; }
        actions = { set; NoAction; }
        pna_idle_timeout = IT.NOTIFY_CONTROL;
    }
    apply { t.apply(); cnt.count(hdr.h.b); s.apply(hdr.h); }
}
control D(Out_t pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        hdr.h.c = 0;
        ck.add({hdr.h.a, hdr.h.c});
        hdr.h.c = ck.get();
        pkt.emit(hdr.h);
        pkt.emit(hdr.s.x);
    }
}
Nic_t(P(), C(), D()) main;
