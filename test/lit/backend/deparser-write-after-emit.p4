// The target emits every header after the deparser's other statements, so
// a write to a header already emitted would change the bytes sent: such a
// write is refused. Writes before the emit, and to headers emitted later,
// are converted as before.
// REQUIRES: p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/ok.json %s
// RUN: FileCheck --check-prefix=OK %s < %t/ok.json
// RUN: %not %qzm-pna -o %t/bad.json -DSET_AFTER %s 2>&1 | FileCheck --check-prefix=SET %s
// RUN: %not %qzm-pna -o %t/bad.json -DSUM_AFTER %s 2>&1 | FileCheck --check-prefix=SUM %s
// RUN: %not %qzm-pna -o %t/bad.json -DUNION_AFTER %s 2>&1 \
// RUN:   | FileCheck --check-prefix=UNION %s
// RUN: %not %qzm-pna -o %t/bad.json -DLIST_AFTER %s 2>&1 | FileCheck --check-prefix=LIST %s
// RUN: %not %qzm-pna -o %t/bad.json -DLIST_BEFORE %s 2>&1 \
// RUN:   | FileCheck --check-prefix=BEFORE %s
// RUN: test ! -e %t/bad.json
// OK:      "order" : ["a", "b", "u.x"],
// OK:      "op" : "assign"
// OK:      "op" : "_InternetChecksum_get"
// SET:     error: hdr.a.v = 16w0x7777: writes hdr.a after the deparser has emitted it; this target emits every header after the deparser's other statements
// SUM:     error: hdr.a.sum = ck.get(): writes hdr.a after the deparser has emitted it
// UNION:   error: hdr.u.x.v = 16w1: writes hdr.u.x after the deparser has emitted it
// A list written to a header, made valid and written field by field, is
// one statement as written, reported once.
// LIST:      error: hdr.a = { 1, 2 }: writes hdr.a after the deparser has emitted it
// LIST-NOT:  error:
// BEFORE:    error: hdr.b = { 3, 4 }: not supported within a deparser on this target
// BEFORE-NOT: error:
#include <core.p4>
#include <pna.p4>
header a_t { bit<16> v; bit<16> sum; }
header x_t { bit<16> v; }
header_union u_t { x_t x; a_t y; }
struct headers_t { a_t a; a_t b; u_t u; }
struct metadata_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.a); pkt.extract(hdr.b); pkt.extract(hdr.u.x); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        hdr.a.v = 16w1;
        pkt.emit(hdr.a);
#ifdef LIST_BEFORE
        hdr.b = { 3, 4 };
#endif
        // b is emitted after these writes: fine.
        ck.clear();
        ck.add({ hdr.a.sum, hdr.b.v });
        hdr.b.sum = ck.get();
        pkt.emit(hdr.b);
        pkt.emit(hdr.u.x);
#ifdef SET_AFTER
        hdr.a.v = 16w0x7777;
#endif
#ifdef SUM_AFTER
        hdr.a.sum = ck.get();
#endif
#ifdef LIST_AFTER
        hdr.a = { 1, 2 };
#endif
#ifdef UNION_AFTER
        hdr.u.x.v = 16w1;
#endif
    }
}
PNA_NIC(P(), C(), D()) main;
