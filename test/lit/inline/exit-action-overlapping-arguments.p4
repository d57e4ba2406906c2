// REQUIRES: p4include, pna-backend
// An action called directly with overlapping arguments, whose body exits,
// copies its out and inout parameters back in argument order before the
// exit, as the end of the call does: a1(hdr.h.a, hdr.h.a) gets x = y = 3,
// sets x = 1, y = 2 and exits, leaving a = 2 and skipping "hdr.h.b = 0";
// ax(hdr.h.a, hdr.h) leaves a = 3 (hdr.h copied back last) and b = 2.
// Arguments named out of parameter order still need copies of their own,
// which the exit would skip: that call is refused.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DSAME -o %t/same.json %s 2>&1 | FileCheck --check-prefix=WARN %s
// RUN: %veska-json-check %t/same.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/same.json | FileCheck --check-prefix=SAME %s
// SAME:      A assign {{\[}}['h', 'a'], '0x02']
// SAME-NEXT: A exit []
// SAME-NOT:  A
// RUN: %qzm-pna -DHEADER -o %t/header.json %s 2>&1 | FileCheck --check-prefix=WARN %s
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/header.json | FileCheck --check-prefix=HEADER %s
// HEADER:      A assign_header ['y_0', 'h']
// HEADER-NEXT: A assign {{\[}}['y_0', 'b'], '0x02']
// HEADER-NEXT: A assign_header ['h', 'y_0']
// HEADER-NEXT: A exit []
// HEADER-NOT:  A
// WARN-NOT: error:
// WARN: warning: hdr.h.a: 'out' argument has fields in common with
// WARN-NOT: error:
// RUN: %not %qzm-pna -DNAMED -o %t/named.json %s 2>&1 | FileCheck --check-prefix=NAMED %s
// NAMED: error: a1(y = hdr.h.a, x = hdr.h.a): an exit in a1 would skip copying back the arguments of this call
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { bit<8> x; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action a1(inout bit<8> x, inout bit<8> y) { x = 1; y = 2; exit; }
    action ax(inout bit<8> x, inout h_t y) { x = 1; y.b = 2; exit; }
    apply {
#if defined(SAME)
        a1(hdr.h.a, hdr.h.a);
#elif defined(HEADER)
        ax(hdr.h.a, hdr.h);
#else
        a1(y = hdr.h.a, x = hdr.h.a);
#endif
        hdr.h.b = 0;
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
