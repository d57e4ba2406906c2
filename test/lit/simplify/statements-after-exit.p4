// REQUIRES: p4include, pna-backend
// Statements after an exit never run, also after a sub-control's exit
// where it was inlined and after an if both of whose branches exit: they
// go, so a table only they apply is left out like any unused one. What
// runs before is kept, and an action shared with a table that does run
// keeps its writes.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/exit.json %s 2>&1 | FileCheck --check-prefix=INFO --implicit-check-not=error %s
// RUN: %veska-json-check %t/exit.json
// RUN: FileCheck --implicit-check-not='"C.k"' %s < %t/exit.json
// RUN: %qzm-pna -DSUB -o %t/sub.json %s 2>&1 | FileCheck --check-prefix=INFO --implicit-check-not=error %s
// RUN: %veska-json-check %t/sub.json
// RUN: FileCheck --implicit-check-not='"C.k"' %s < %t/sub.json
// RUN: %qzm-pna -DIFS -o %t/ifs.json %s 2>&1 | FileCheck --check-prefix=INFO --implicit-check-not=error %s
// RUN: %veska-json-check %t/ifs.json
// RUN: FileCheck --implicit-check-not='"C.k"' %s < %t/ifs.json
// INFO: info: removing table 'k'
// CHECK:      "name" : "C.set_b",
// CHECK-NEXT:   "id" : {{[0-9]+}},
// CHECK-NEXT:   "runtime_data" : [],
// CHECK-NEXT:   "primitives" : [
// CHECK-NEXT:     {
// CHECK-NEXT:       "op" : "assign",
// CHECK:            "source_fragment" : "hdr.h.b = 1"
// CHECK:            "op" : "exit",
// CHECK:      "name" : "C.r",
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
#if defined(SUB)
control Stop(inout h_t h) {
    apply { exit; }
}
#endif
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    h_t t;
#if defined(SUB)
    Stop() stop;
#endif
    action set_b() { hdr.h.b = 1; }
    table r { key = { hdr.h.a : exact; } actions = { set_b; NoAction; } default_action = NoAction(); }
    table k { key = { t.a : exact; } actions = { set_b; NoAction; } default_action = NoAction(); }
    apply {
        r.apply();
        t = hdr.h;
#if defined(SUB)
        stop.apply(hdr.h);
#elif defined(IFS)
        if (hdr.h.a == 1) { exit; } else { exit; }
#else
        exit;
#endif
        k.apply();
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
