// REQUIRES: p4include, pna-backend
// A test of a header's validity says nothing of its fields: a header read
// whole after isValid() (copied, or a stack filled after a check for room)
// asks only its validity bit, as it does without the test, and gave a false
// "may be uninitialized"; so does one copied under an if in a parser state. A header made valid without its fields being set
// still warns when read whole.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s --implicit-check-not=warning:
#include <core.p4>
#include <pna.p4>
header e_t { bit<8> t; }
header n_t { bit<8> kind; }
struct hs { e_t e; n_t[3] nops; n_t one; n_t copy; n_t two; n_t copy2; n_t three; n_t copy3; }
struct m_t { bool full; }
parser P(packet_in pkt, out hs hdr, inout m_t m, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.e);
        m.full = hdr.one.isValid();
        hdr.copy = hdr.one;
        if (hdr.nops[1].isValid()) { m.full = true; }
        transition select(hdr.e.t) {
            1: nop;
            3: three;
            4: copy;
            default: accept;
        }
    }
    state three {
        pkt.extract(hdr.three);
        transition copy;
    }
    state copy {
        if (hdr.three.isValid()) { hdr.copy3 = hdr.three; }
        transition accept;
    }
    state nop {
        verify(!hdr.nops[2].isValid(), error.StackOutOfBounds);
        pkt.extract(hdr.nops.next);
        transition select(hdr.nops.last.kind) {
            1: nop;
            default: accept;
        }
    }
}
control C(inout hs hdr, inout m_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        n_t local;
        n_t made;
        if (local.isValid()) { hdr.copy = local; }
        made.setValid();
        hdr.copy2 = made;
        // CHECK: def-use-validity-tests.p4([[# @LINE-1]]): [--Wwarn=uninitialized-use] warning: made.kind may be uninitialized
        send_to_port((PortId_t)32w1);
    }
}
control D(packet_out pkt, inout hs hdr, in m_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
