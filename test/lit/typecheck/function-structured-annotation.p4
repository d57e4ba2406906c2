// REQUIRES: p4include, pna-backend
// A structured annotation of a called function is type checked like any
// other: its expressions once had no type, which stopped the compiler.
// RUN: %qzm-pna -o %t.json --pp %t.pp.p4 %s 2>&1 | FileCheck --allow-empty --check-prefix=OK %s
// RUN: FileCheck --check-prefix=PP %s < %t.pp.p4
// RUN: %not %qzm-pna -DBAD -o /dev/null %s 2>&1 | FileCheck --check-prefix=BAD %s
// OK-NOT: {{error:|warning:|Compiler Bug}}
// PP: @list[1, "two"] @kv[k=1, s="s"] bit<8> f(in bit<8> a) {
// BAD: error: 8w1: illegal type for structured annotation; must be int, string or bool
// BAD-NOT: Compiler Bug
#include <core.p4>
#include <pna.p4>

#if defined(BAD)
@sized[n=8w1]
#endif
@list[1, "two"] @kv[k=1, s="s"]
bit<8> f(in bit<8> a) { return a + 1; }

header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.a = f(hdr.h.a); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
