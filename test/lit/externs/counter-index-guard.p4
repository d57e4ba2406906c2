// REQUIRES: p4include, pna-backend
// The NIC does not check a counter's index: past the last cell it writes
// outside the counter. A count at an index whose type reaches past the last
// cell is jumped over for such an index, which leaves the counter unchanged;
// an index that cannot reach past it, or a constant one, needs no guard.
// A signed index is compared as its bits, so a negative one is jumped over
// too; a Boolean one reaches past a counter of one cell with true, which as
// a constant is refused. A register's Boolean index is given as its bit.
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
// CHECK:      A _jump_if_zero ['?', '0x{{[0-9a-f]+}}']
// CHECK-NEXT: A _Counter_count ['C.signed', {{\[}}'h', 's']]
// CHECK:      A _jump_if_zero ['?', '0x{{[0-9a-f]+}}']
// CHECK-NEXT: A _Counter_count ['C.one', '?']
// CHECK-NEXT: A assign
// CHECK-NEXT: A _Counter_count ['C.two', '?']
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(json.dumps(p['parameters'])) for a in d['actions'] for p in a['primitives'] if p['op'] == 'assign' and p['parameters'][0]['type'] == 'register']" %t/out.json | FileCheck --check-prefix=REGISTER %s
// REGISTER: [{"type": "register", "value": ["C.flags", {"type": "expression", "value": {"type": "expression", "value": {"op": "b2d", "left": null, "right": {"type": "expression", "value": {"op": "d2b"
// RUN: %not %qzm-pna -DTRUE -o %t/true.json %s 2>&1 | FileCheck --check-prefix=TRUE %s
// TRUE: counter-index-guard.p4([[# @LINE+29]]): [--Werror=invalid] error: one.count(true): index 1 is out of range: C.one has 1 cells
// BOUND:      "op" : "<",
// BOUND:      "value" : ["h", "a"]
// BOUND:      "value" : "0x0a"
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; int<8> s; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<8>>(10, PNA_CounterType_t.PACKETS) small;
    Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS) full;
    Counter<bit<32>, int<8>>(10, PNA_CounterType_t.PACKETS) signed;
    Counter<bit<32>, bool>(1, PNA_CounterType_t.PACKETS) one;
    Counter<bit<32>, bool>(2, PNA_CounterType_t.PACKETS) two;
    Register<bit<8>, bool>(2) flags;
    @name("small") action count_all() {
        small.count(hdr.h.a);
        full.count(hdr.h.a);
        small.count(3);
        signed.count(hdr.h.s);
        one.count(hdr.h.a == 0);
        two.count(hdr.h.a == 1);
        flags.write(hdr.h.a == 2, hdr.h.a);
#ifdef TRUE
        one.count(true);
#endif
    }
    apply { count_all(); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
