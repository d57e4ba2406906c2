// REQUIRES: p4include, pna-backend
// The NIC does not check a counter's index: past the last cell it writes
// outside the counter. A count at an index whose type reaches past the last
// cell is jumped over for such an index, which leaves the counter unchanged;
// an index that cannot reach past it, or a constant one, needs no guard.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning|error|Bug}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/out.json | FileCheck %s
// RUN: FileCheck --check-prefix=BOUND %s < %t/out.json
// CHECK:      A _jump_if_zero ['?', '0x2']
// CHECK-NEXT: A _Counter_count ['C.small', {{\[}}'h', 'a']]
// CHECK-NEXT: A _Counter_count ['C.full', {{\[}}'h', 'a']]
// CHECK-NEXT: A _Counter_count ['C.small', '0x03']
// BOUND:      "op" : "<",
// BOUND:      "value" : ["h", "a"]
// BOUND:      "value" : "0x0a"
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<8>>(10, PNA_CounterType_t.PACKETS) small;
    Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS) full;
    @name("small") action count_all() {
        small.count(hdr.h.a);
        full.count(hdr.h.a);
        small.count(3);
    }
    apply { count_all(); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
