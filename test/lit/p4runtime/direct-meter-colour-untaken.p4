// REQUIRES: p4include, pna-backend
// A direct meter whose colour no action takes is left out of the pipeline
// description (with a warning), and so out of P4Info: the controller is
// not offered a meter the NIC does not have. One whose colour an action
// takes, here in an action it calls, is in both.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --check-prefix=WARN --implicit-check-not=warning: %s
// WARN: warning: C.t: no action takes the colour of direct meter C.dm; the meter is left out
// RUN: FileCheck --check-prefix=LEFT --implicit-check-not=direct_ %s < %t/p.txtpb
// LEFT: name: "C.t"
// RUN: %qzm-pna -DTAKEN -o %t/taken.json --p4runtime-files %t/taken.txtpb %s 2> %t/taken.txt
// RUN: test ! -s %t/taken.txt
// RUN: FileCheck --check-prefix=TAKEN %s < %t/taken.txtpb
// TAKEN: direct_resource_ids: [[ID:[0-9]+]]
// TAKEN: direct_meters {
// TAKEN-NEXT: preamble {
// TAKEN-NEXT: id: [[ID]]
// TAKEN-NEXT: name: "C.dm"
// RUN: grep -q '"direct_meters" : "C.dm"' %t/taken.json
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> c; }
struct H { h_t h; }
struct M { PNA_MeterColor_t colour; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.BYTES) dm;
#ifdef TAKEN
    action mark() { m.colour = dm.execute(); }
    action a1() { mark(); hdr.h.c = 4; }
#else
    action a1() { dm.execute(); hdr.h.c = 4; }
#endif
    table t { key = { hdr.h.a : exact; } actions = { a1; } pna_direct_meter = dm; }
    apply {
        t.apply();
        if (m.colour == PNA_MeterColor_t.RED) { hdr.h.c = 0; }
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
