// REQUIRES: p4include
// With "--ndebug" the mid end first removes the calls of assert and assume;
// one that is a whole branch of an if statement leaves an empty statement.
// An extern method of that name stays, and so do the calls without
// "--ndebug".
// RUN: rm -rf %t && mkdir -p %t/a %t/b
// RUN: %qzm-pna --ndebug -T removeAssertAssume:3 --top4 MidEnd_.*_RemoveAssertAssume --dump %t/a %s 2>&1 | FileCheck --check-prefix=LOG %s
// LOG-COUNT-2: Eliminating assert call
// LOG-NOT:     Eliminating assert call
// LOG:         Eliminating assume call
// RUN: FileCheck %s --input-file %t/a/assert-assume-0001-P4::VESKA::PnaNicMidEnd_0_RemoveAssertAssume.p4
// RUN: %qzm-pna --ndebug --listMidendPasses 2>&1 | FileCheck --check-prefix=LIST %s
// LIST: RemoveAssertAssume
// LIST-NEXT: P4::TypeChecking
// RUN: %qzm-pna --excludeMidendPasses P4::LocalCopyPropagation --top4 MidEndLast --dump %t/b %s
// RUN: FileCheck --check-prefix=KEPT %s --input-file %t/b/assert-assume-0001-P4::VESKA::PnaNicMidEnd_*_MidEndLast.p4
#include <core.p4>
#include <pna.p4>

extern Checker {
    Checker();
    void assert(in bool check);
}
header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition accept;
    }
}

// CHECK:       apply {
// CHECK-NEXT:      meta.x = 8w1;
// CHECK-NEXT:      meta.x = hdr.h.a;
// CHECK-NEXT:      if (meta.x == 8w2) {
// CHECK-NEXT:          ;
// CHECK-NEXT:      } else {
// CHECK-NEXT:          ;
// CHECK-NEXT:      }
// CHECK-NEXT:      checker_0.assert(meta.x == 8w3);
// KEPT:        assert(meta.x == 8w1);
// KEPT:        assume(meta.x == 8w0);
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Checker() checker;
    apply {
        meta.x = 1;
        assert(meta.x == 1);
        meta.x = hdr.h.a;
        if (meta.x == 2) assert(hdr.h.a == 2); else assume(meta.x == 0);
        checker.assert(meta.x == 3);
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
