// REQUIRES: p4include, pna-backend
// An InternetChecksum starts every packet as if cleared, but the target
// keeps an instance's sum from one packet to the next: a checksum that a
// block may use before clearing it or setting its state is cleared first,
// in the parser as the first operation of the init state, in the deparser
// just before its first call. One that every path clears or sets first is
// left as it is.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning|error}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/checksum-calls.py %t/out.json | FileCheck %s
// CHECK:      init start
// CHECK-NEXT: start: _InternetChecksum_clear P.ck
// CHECK-NEXT: start: extract
// CHECK-NEXT: start: _InternetChecksum_clear P.done
// CHECK-NEXT: fresh: _InternetChecksum_clear P.ck
// CHECK-NEXT: sum: _InternetChecksum_add P.ck
// CHECK-NEXT: sum: _InternetChecksum_get P.ck
// CHECK-NEXT: sum: _InternetChecksum_add P.done
// CHECK-NEXT: sum: _InternetChecksum_get P.done
// CHECK-NEXT: deparser: assign
// CHECK-NEXT: deparser: _InternetChecksum_clear D.dck
// CHECK-NEXT: deparser: _InternetChecksum_add D.dck
// CHECK-NEXT: deparser: _InternetChecksum_get D.dck
// CHECK-NEXT: deparser: _InternetChecksum_set_state D.sck
// CHECK-NEXT: deparser: _InternetChecksum_add D.sck
// CHECK-NEXT: deparser: _InternetChecksum_get D.sck
// CHECK-NEXT: deparser: _InternetChecksum_clear D.cck
// CHECK-NEXT: deparser: _InternetChecksum_add D.cck
// CHECK-NEXT: deparser: _InternetChecksum_clear D.cck
// CHECK-NEXT: deparser: _InternetChecksum_add D.cck
// CHECK-NEXT: deparser: _InternetChecksum_get D.cck
// CHECK-EMPTY:
// A parser that comes back to its init state clears in a state of its own
// before it, once per packet.
// RUN: %qzm-pna -DLOOP -o %t/loop.json %s
// RUN: %veska-json-check %t/loop.json
// RUN: python3 %S/Inputs/checksum-calls.py --transitions %t/loop.json | FileCheck --check-prefix=LOOP %s
// LOOP:      init start_0
// LOOP-NEXT: start_0: _InternetChecksum_clear P.ck
// LOOP-NEXT: start_0: -> start
// LOOP-NEXT: start: extract
// LOOP-NEXT: start: _InternetChecksum_clear P.done
// LOOP-NEXT: start: -> start
// One declared at the top level is one object for the parser and the
// deparser: cleared as the packet starts, in the parser when the parser
// calls it (also when only the deparser uses it first), else in the
// deparser.
// RUN: %qzm-pna -DSHARED -o %t/shared.json %s
// RUN: %veska-json-check %t/shared.json
// RUN: python3 %S/Inputs/checksum-calls.py %t/shared.json | FileCheck --check-prefix=SHARED %s
// SHARED:      init start
// SHARED-NEXT: start: _InternetChecksum_clear P.ck
// SHARED-NEXT: start: _InternetChecksum_clear both
// SHARED-NEXT: start: extract
// SHARED:      fresh: _InternetChecksum_set_state both
// SHARED:      deparser: _InternetChecksum_add both
// SHARED-NEXT: deparser: _InternetChecksum_get both
// SHARED-NEXT: deparser: _InternetChecksum_clear late
// SHARED-NEXT: deparser: _InternetChecksum_add late
// SHARED-NEXT: deparser: _InternetChecksum_get late
// SHARED-EMPTY:
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; bit<16> c; bit<16> d; bit<16> x; bit<16> y; }
struct headers_t { h_t h; }
struct meta_t { bit<16> x; bit<16> y; }

#ifdef SHARED
InternetChecksum() both;
InternetChecksum() late;
#endif

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ck;
    InternetChecksum() done;
    state start {
        pkt.extract(hdr.h);
        done.clear();
#ifdef LOOP
        transition select(hdr.h.a) { 0: start; 1: sum; default: fresh; }
#else
        transition select(hdr.h.a) { 1: sum; default: fresh; }
#endif
    }
    state fresh {
        ck.clear();
#ifdef SHARED
        both.set_state(hdr.h.d);
#endif
        transition sum;
    }
    state sum {
        ck.add({hdr.h.a, hdr.h.b});
        meta.x = ck.get();
        done.add({hdr.h.a, hdr.h.b});
        meta.y = done.get();
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.x = meta.x; hdr.h.y = meta.y; }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    InternetChecksum() dck;
    InternetChecksum() sck;
    InternetChecksum() cck;
    apply {
        hdr.h.c = 0;
        dck.add({hdr.h.a, hdr.h.b, hdr.h.c});
        hdr.h.c = dck.get();
        sck.set_state(hdr.h.d);
        sck.add({hdr.h.a, hdr.h.b});
        hdr.h.d = sck.get();
        cck.add({hdr.h.c, hdr.h.d});
        cck.clear();
        cck.add({hdr.h.a, hdr.h.b});
        hdr.h.y = cck.get();
#ifdef SHARED
        both.add({hdr.h.a, hdr.h.b});
        hdr.h.x = both.get();
        late.add({hdr.h.a, hdr.h.b});
        hdr.h.d = late.get();
#endif
        pkt.emit(hdr.h);
    }
}

PNA_NIC(P(), C(), D()) main;
