// REQUIRES: p4include
// A value read twice by the next statement doubles at every step of a chain
// when copy propagation moves it into both reads: a one's complement sum over
// a dozen words wrote hundreds of megabytes of pipeline description. Past a
// bounded size a value stays in its variable; a short chain is still folded
// into one expression.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --top4 MidEnd_.*_LocalCopyPropagation --dump %t -o %t/out.json %s
// RUN: FileCheck %s --input-file %t/copyprop-large-values-0001-P4::VESKA::PnaNicMidEnd_*_LocalCopyPropagation.p4
// RUN: python3 -c "import os, sys; sys.exit(os.path.getsize(sys.argv[1]) > 4000000)" %t/out.json
#include <core.p4>
#include <pna.p4>

header h_t {
    bit<16> a;
    bit<16> b;
    bit<16> shortSum;
    bit<16> longSum;
}
struct headers_t { h_t h; }
struct meta_t { bit<16> unused; }

bit<16> ones_add(in bit<16> a, in bit<16> b) {
    bit<17> sum = (bit<17>)a + (bit<17>)b;
    return sum[15:0] + (bit<16>)sum[16:16];
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

// CHECK-LABEL: control C(
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        // Two steps: every temporary is propagated away.
        // CHECK: apply {
        // CHECK-NEXT: hdr.h.shortSum =
        bit<16> s = ones_add(hdr.h.a, hdr.h.b);
        s = ones_add(s, hdr.h.b);
        hdr.h.shortSum = s;
        // Twelve steps: later steps read the temporaries of earlier ones.
        // CHECK: retval_{{[0-9]+}} =
        // CHECK: hdr.h.longSum = {{.*}}retval_{{[0-9]+}}
        bit<16> t = ones_add(hdr.h.a, hdr.h.b);
        t = ones_add(t, hdr.h.b);
        t = ones_add(t, hdr.h.b);
        t = ones_add(t, hdr.h.b);
        t = ones_add(t, hdr.h.b);
        t = ones_add(t, hdr.h.b);
        t = ones_add(t, hdr.h.b);
        t = ones_add(t, hdr.h.b);
        t = ones_add(t, hdr.h.b);
        t = ones_add(t, hdr.h.b);
        t = ones_add(t, hdr.h.b);
        t = ones_add(t, hdr.h.b);
        hdr.h.longSum = t;
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
