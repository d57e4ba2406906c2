// REQUIRES: p4include, pna-backend
// A header whose type is not a whole number of bytes (a variable-width field
// counted at its maximum) is warned about, once for each type, where it is
// first extracted or emitted: the target lays every type out in bytes and
// reads and writes the padding with the header, so what follows it in the
// packet moves. A header of such a type that is never extracted or emitted
// draws nothing.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s --implicit-check-not=warning: --implicit-check-not=error:
// RUN: %veska-json-check %t/out.json
// RUN: %qzm-pna -DLOCAL_ONLY -o %t/local.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
#include <core.p4>
#include <pna.p4>
header n_t { bit<8> len; bit<4> x; }
header v_t { bit<8> len; varbit<20> data; }
header w_t { bit<8> len; varbit<16> data; }
struct headers_t { n_t n; v_t v; w_t w; n_t m; }
struct meta_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start {
#ifndef LOCAL_ONLY
        pkt.extract(hdr.n);
// CHECK: unaligned-header.p4([[#@LINE-1]]): [--Wwarn=unsupported] warning: hdr.n: header type n_t is 12 bits long, not a whole number of bytes: this target reads and writes 4 more bits with it, so what follows it in the packet moves
        pkt.extract(hdr.v, 16);
// CHECK: unaligned-header.p4([[#@LINE-1]]): [--Wwarn=unsupported] warning: hdr.v: header type v_t is 28 bits long, not a whole number of bytes: this target reads and writes 4 more bits
        pkt.extract(hdr.m);
#endif
        pkt.extract(hdr.w, 8);
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        n_t local = { 1, 2 };
        meta.m = local.len + (bit<8>)local.x;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply {
#ifndef LOCAL_ONLY
        pkt.emit(hdr.n);
        pkt.emit(hdr.m);
#endif
        pkt.emit(hdr.w);
    }
}
PNA_NIC(P(), C(), D()) main;
