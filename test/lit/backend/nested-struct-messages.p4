// REQUIRES: p4include, pna-backend
// Headers, stacks and fields of a struct nested in the headers or the
// metadata get made names when the structs are flattened; what the target
// refuses or warns about there is named as the program wrote it.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --check-prefix=UNALIGNED --implicit-check-not=warning: %s
// RUN: %not %qzm-pna -DVARBIT -o %t/varbit.json %s 2>&1 | FileCheck --check-prefix=VARBIT --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DSTRUCTS -o %t/structs.json %s 2>&1 | FileCheck --check-prefix=STRUCTS --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DNEXT -o %t/next.json %s 2>&1 | FileCheck --check-prefix=NEXT --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DMETER -o %t/meter.json %s 2>&1 | FileCheck --check-prefix=METER --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
header o_t { bit<4> a; }
struct e_t { bit<8> p; }
struct hinner_t { o_t o; h_t[2] s; }
struct minner_t {
    PNA_MeterColor_t c;
#ifdef VARBIT
// VARBIT: nested-struct-messages.p4([[#@LINE+1]]): [--Werror=unsupported] error: v: VESKA does not support a metadata field of type varbit<16>
    varbit<16> v;
#endif
#ifdef STRUCTS
// STRUCTS: nested-struct-messages.p4([[#@LINE+1]]): [--Werror=unsupported] error: arr: VESKA supports stacks of headers only, not of struct e_t
    e_t[2] arr;
#endif
}
struct headers_t { h_t h; hinner_t inner; }
struct meta_t { bit<8> m; minner_t inner; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
// UNALIGNED: nested-struct-messages.p4([[#@LINE+1]]): [--Wwarn=unsupported] warning: hdr.inner.o: header type o_t is 4 bits long, not a whole number of bytes: this target reads and writes 4 more bits with it, so what follows it in the packet moves
        pkt.extract(hdr.inner.o);
#ifdef NEXT
// NEXT: nested-struct-messages.p4([[#@LINE+1]]): [--Werror=target-error] error: hdr.inner.s.next: the "next" element of a header stack as a whole is not supported on this target; only an extract fills the next element, and only the fields of the last one can be read
        hdr.inner.s.next = hdr.h;
#endif
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#ifdef METER
    DirectMeter(PNA_MeterType_t.BYTES) dm;
    action a() { meta.inner.c = dm.execute(); }
// METER: nested-struct-messages.p4([[#@LINE+1]]): [--Werror=unsupported] error: meta.inner.c: table C.t cannot match on the field where its own direct meter writes its colour on this target
    table t { key = { meta.inner.c: exact; } actions = { a; } pna_direct_meter = dm; }
    apply { t.apply(); if (meta.inner.c == PNA_MeterColor_t.RED) { meta.m = 1; } }
#elif defined(STRUCTS)
    apply { meta.inner.arr[0].p = 1; }
#else
    apply { }
#endif
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.inner.o); }
}
PNA_NIC(P(), C(), D()) main;
