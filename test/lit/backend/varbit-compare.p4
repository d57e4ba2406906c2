// The target compares variable-length fields as numbers, blind to their
// lengths (one zero byte would equal an empty field): a comparison of such
// fields, written as one or made by comparing whole headers, is refused
// where the program wrote it, and no pipeline description is written.
// REQUIRES: p4include, pna-backend
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DFIELDS -o %t/f.json %s 2>&1 | FileCheck --check-prefix=FIELDS %s --implicit-check-not=error:
// RUN: %not test -e %t/f.json
// RUN: %not %qzm-pna -DHEADERS -o %t/h.json %s 2>&1 | FileCheck --check-prefix=HEADERS %s --implicit-check-not=error:
// RUN: %not %qzm-pna -DPARSER -o %t/p.json %s 2>&1 | FileCheck --check-prefix=PARSER %s --implicit-check-not=error:
// FIELDS: varbit-compare.p4([[# @LINE + 36]]): [--Werror=target-error] error: comparing variable-length fields is not supported on this target: it compares their bits only, not their lengths
// FIELDS-NEXT: if (hdr.o.data == hdr.o2.data) { hdr.tl.x = 0xeeee; }
// FIELDS-NEXT: {{^ *\^+$}}
// HEADERS: varbit-compare.p4([[# @LINE + 36]]): [--Werror=target-error] error: comparing variable-length fields is not supported on this target: it compares their bits only, not their lengths
// HEADERS-NEXT: if (hdr.pr == hdr.pr2) { hdr.tl.x = 0xeeee; }
// PARSER: varbit-compare.p4([[# @LINE + 19]]): [--Werror=target-error] error: comparing variable-length fields is not supported on this target: it compares their bits only, not their lengths
// PARSER-NEXT: verify(hdr.o.data != hdr.o2.data, error.NoMatch);
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> l1; bit<8> l2; }
header opt_t { bit<8> kind; varbit<32> data; }
header tail_t { bit<16> x; }
struct pair_t { opt_t p; tail_t q; }
struct headers_t { h_t h; opt_t o; opt_t o2; pair_t pr; pair_t pr2; tail_t tl; }
struct metadata_t { }

parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        pkt.extract(hdr.o, (bit<32>)hdr.h.l1 * 8);
        pkt.extract(hdr.o2, (bit<32>)hdr.h.l2 * 8);
#ifdef PARSER
        verify(hdr.o.data != hdr.o2.data, error.NoMatch);
#endif
        pkt.extract(hdr.tl);
        transition accept;
    }
}

control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.pr2 = hdr.pr;
#ifdef FIELDS
        if (hdr.o.data == hdr.o2.data) { hdr.tl.x = 0xeeee; }
#endif
#ifdef HEADERS
        if (hdr.pr == hdr.pr2) { hdr.tl.x = 0xeeee; }
#endif
    }
}

control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(P(), C(), D()) main;
