// REQUIRES: p4include, pna-backend
// A switch on action_run whose labels name every action of the table, each
// case exiting, is never left: the write-set walk records no definitions
// past it, but the walk for uninitialized reads took it as left (as if no
// case could match) and read there, which stopped the compiler with "no
// definitions found". A last label without a statement runs nothing: past
// such a switch is reached and its assignment stays.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/if.json %s 2>&1 | FileCheck --allow-empty --check-prefix=CLEAN %s
// RUN: %qzm-pna -DAPPLY -o %t/apply.json %s 2>&1 | FileCheck --allow-empty --check-prefix=CLEAN %s
// RUN: %qzm-pna -DLAST -o %t/last.json %s 2>&1 | FileCheck --allow-empty --check-prefix=CLEAN %s
// RUN: FileCheck --check-prefix=LAST %s < %t/last.json
// CLEAN-NOT: {{error:|Compiler Bug}}
// LAST: "source_fragment" : "hdr.h.x = 9"
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> x; }
struct headers_t { h_t h; }
struct meta_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action a() { }
    action b() { hdr.h.x = 7; }
    action c() { meta.m = hdr.h.x; }
    table t {
        key = { hdr.h.x : exact; }
        actions = { a; b; }
        default_action = b();
    }
    table u {
        actions = { c; }
        default_action = c();
    }
    apply {
        switch (t.apply().action_run) {
#if defined(LAST)
            a: { exit; }
            b:
#else
            a:
            b: { exit; }
#endif
        }
#if defined(APPLY)
        u.apply();
#else
        if (hdr.h.x != 1) {
            hdr.h.x = 9;
        }
#endif
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
