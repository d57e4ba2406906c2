// REQUIRES: p4include, pna-backend
// A control specialised for each constructor argument has a copy of its
// actions per instance. A parameter that one copy still uses is not unused,
// although the other copy's use folded away; a parameter that no copy uses
// is still warned about, once: the back end's second look does not repeat
// the front end's warning. A parameter that says @noWarn("unused"), or whose
// control does, is warned about by neither.
// RUN: %qzm-pna -o %t.json %s 2> %t.err
// RUN: FileCheck --check-prefix=USED --allow-empty %s < %t.err
// USED-NOT: warning:
// RUN: %qzm-pna -DUNUSED -o %t.2.json %s 2> %t.2.err
// RUN: FileCheck --check-prefix=UNUSED %s < %t.2.err
// UNUSED: warning: 'v' is unused
// UNUSED-NOT: warning:
// RUN: %qzm-pna -DUNUSED -DSILENT -o %t.3.json %s 2>&1 | FileCheck --check-prefix=SILENT --allow-empty %s
// RUN: %qzm-pna -DUNUSED -DSILENT_CONTROL -o %t.4.json %s 2>&1 | FileCheck --check-prefix=SILENT --allow-empty %s
// SILENT-NOT: warning:
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct hs_t { h_t h; }
struct m_t { }
parser P(packet_in pkt, out hs_t hdr, inout m_t m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
#if defined(SILENT_CONTROL)
@noWarn("unused")
#endif
control Mark(inout hs_t hdr)(bool strict) {
#if defined(SILENT)
    action set(@noWarn("unused") bit<8> v) { if (strict) { hdr.h.b = 1; } }
#elif defined(UNUSED)
    action set(bit<8> v) { if (strict) { hdr.h.b = 1; } }
#else
    action set(bit<8> v) { if (strict) { hdr.h.b = v; } }
#endif
    table t { key = { hdr.h.a : exact; } actions = { set; NoAction; } default_action = NoAction; }
    apply { t.apply(); }
}
control C(inout hs_t hdr, inout m_t m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    Mark(true) on;
    Mark(false) off;
    apply { on.apply(hdr); off.apply(hdr); }
}
control D(packet_out pkt, inout hs_t hdr, in m_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
