// REQUIRES: p4include, pna-backend
// The target copies a variable-length field ("assign_VL") between fields
// it names only: a field of a stack's last element, or of an element
// picked at run time, is an expression there, and the NIC refused the file.
// Such a copy, in a parser or a control, is refused as written; copies
// between elements at constant indices, and whole-header copies into an
// element picked at run time, are converted as before.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/ok.json %s
// RUN: %veska-json-check %t/ok.json
// RUN: FileCheck --check-prefix=OK %s < %t/ok.json
// OK:      "op" : "assign_VL"
// OK:      "op" : "assign_VL"
// OK:      "op" : "assign_header"
// RUN: %not %qzm-pna -o %t/bad.json -DPARSER_LAST %s 2>&1 | FileCheck --check-prefix=PL %s
// RUN: %not %qzm-pna -o %t/bad.json -DPARSER_INTO_PICKED %s 2>&1 | FileCheck --check-prefix=PIP %s
// RUN: %not %qzm-pna -o %t/bad.json -DPARSER_FROM_PICKED %s 2>&1 | FileCheck --check-prefix=PFP %s
// RUN: %not %qzm-pna -o %t/bad.json -DACTION_INTO_PICKED %s 2>&1 | FileCheck --check-prefix=AIP %s
// RUN: %not %qzm-pna -o %t/bad.json -DCONTROL_FROM_PICKED %s 2>&1 \
// RUN:   | FileCheck --check-prefix=CFP %s
// RUN: test ! -e %t/bad.json
// PL:      error: hdr.v.data = hdr.vs.last.data: copying a variable-length field to or from a header stack element that is not at a constant index is not supported on this target
// PL-NOT:  error:
// PIP:     error: hdr.vs[hdr.h.i].data = hdr.v.data: copying a variable-length field
// PIP-NOT: error:
// PFP:     error: hdr.v.data = hdr.vs[hdr.h.i].data: copying a variable-length field
// PFP-NOT: error:
// AIP:     error: hdr.vs[hdr.h.i].data = hdr.v.data: copying a variable-length field
// AIP-NOT: error:
// CFP:     error: hdr.v.data = hdr.vs[hdr.h.i].data: copying a variable-length field
// CFP-NOT: error:
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> i; }
header v_t { bit<8> len; varbit<64> data; }
struct H { h_t h; v_t v; v_t[2] vs; }
struct M { bit<8> x; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        pkt.extract(hdr.vs.next, 16);
        pkt.extract(hdr.v, 8);
        hdr.vs[1].data = hdr.vs[0].data;
#ifdef PARSER_LAST
        hdr.v.data = hdr.vs.last.data;
#endif
#ifdef PARSER_INTO_PICKED
        hdr.vs[hdr.h.i].data = hdr.v.data;
#endif
#ifdef PARSER_FROM_PICKED
        hdr.v.data = hdr.vs[hdr.h.i].data;
#endif
        transition accept;
    }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a() {
#ifdef ACTION_INTO_PICKED
        hdr.vs[hdr.h.i].data = hdr.v.data;
#endif
        hdr.v.data = hdr.vs[1].data;
    }
    apply {
        a();
        hdr.vs[hdr.h.i] = hdr.v;
#ifdef CONTROL_FROM_PICKED
        hdr.v.data = hdr.vs[hdr.h.i].data;
#endif
        send_to_port((PortId_t)32w1);
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
