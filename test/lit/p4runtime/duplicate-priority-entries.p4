// REQUIRES: p4include
// Two entries with one key and one priority name one entry for the control
// plane, whose write fails on the second: it is left out of the static
// entries, as the pipeline leaves it out. One key with another priority is
// another entry.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --p4runtime-entries-files %t/e.txtpb %s 2> %t/err.txt
// RUN: FileCheck %s < %t/e.txtpb
// CHECK-COUNT-4: table_entry {
// CHECK-NOT: table_entry {
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
  state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
  action a1(bit<8> p) { hdr.h.b = p; }
  table t {
    key = { hdr.h.a : ternary; }
    actions = { a1; }
    largest_priority_wins = false;
    
    entries = {
      priority = 10 : 1 &&& 1 : a1(1);
      priority = 10 : 1 &&& 1 : a1(2);
      priority = 30 : 4 &&& 4 : a1(3);
      priority = 40 : 8 &&& 8 : a1(4);
      priority = 50 : 1 &&& 1 : a1(5);
    }
  }
  apply { t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
