// REQUIRES: p4include, pna-backend
// An out or inout argument that an action list binds names the element (or
// bits) located when the action starts: the copy back writes there, even
// where the body, or the copy back of an earlier argument, changes the index
// it was located by. The index is taken into a variable at the start.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --Wdisable=unused -o %t/body.json %s
// RUN: %veska-json-check %t/body.json
// RUN: python3 %S/../backend/Inputs/print-ops.py --expressions %t/body.json | FileCheck --check-prefix=BODY %s
// BODY:      A assign {{\[}}['scalars_0', '[[I:e_index[_0-9]*]]'], ['h', 'a']]
// BODY-NEXT: A assign_header ['e_0', 'dereference_header_stack(s, h.a)']
// BODY-NEXT: A assign {{\[}}['h', 'a'], '&(+(h.a, 0x01), 0xff)']
// BODY-NEXT: A assign {{\[}}['e_0', 'x'], '0x09']
// BODY-NEXT: A assign_header ['dereference_header_stack(s, scalars_0.[[I]])', 'e_0']
// RUN: %qzm-pna --Wdisable=unused -DCOPY_BACK -o %t/copy-back.json %s
// RUN: %veska-json-check %t/copy-back.json
// RUN: python3 %S/../backend/Inputs/print-ops.py --expressions %t/copy-back.json | FileCheck --check-prefix=COPY-BACK %s
// COPY-BACK:     A assign {{\[}}['scalars_0', '[[I:p1_index[_0-9]*]]'], '&(h.a, 0x03)']
// COPY-BACK:     A assign_header ['h', 'p0_0']
// COPY-BACK-NEXT: A assign ['access_field(dereference_header_stack(s, scalars_0.[[I]]), 0)', ['scalars_0', 'p1_0']]
// A +: slice's low bit is located at the start too; this target cannot
// write bits whose place is known only at run time.
// RUN: %not %qzm-pna --Wdisable=unused -DPLUS_SLICE -o %t/plus.json %s 2>&1 | FileCheck --check-prefix=PLUS-SLICE %s
// PLUS-SLICE: error: hdr.h.b[hdr.h.a[2:0] +: 4]: a slice whose base is known only at run time cannot be assigned on this target
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
header e_t { bit<8> x; }
struct H { h_t h; e_t[4] s; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        pkt.extract(hdr.s[0]);
        pkt.extract(hdr.s[1]);
        pkt.extract(hdr.s[2]);
        pkt.extract(hdr.s[3]);
        transition accept;
    }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#if defined(COPY_BACK)
    action a(out h_t p0, inout bit<8> p1) { p0 = { 3, 7 }; p1 = p1 + 100; }
#define ARGS hdr.h, hdr.s[hdr.h.a & 3].x
#elif defined(PLUS_SLICE)
    action a(inout bit<4> p) { hdr.h.a = 0; p = 0xf; }
#define ARGS hdr.h.b[hdr.h.a[2:0] +: 4]
#else
    action a(inout e_t e) { hdr.h.a = hdr.h.a + 1; e.x = 9; }
#define ARGS hdr.s[hdr.h.a]
#endif
    table t { actions = { a(ARGS); } default_action = a(ARGS); }
    apply { t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
