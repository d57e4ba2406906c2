// REQUIRES: p4include, pna-backend
// The target writes a direct meter's colour into one field: two actions
// that take it into different places are refused. Where the program names
// the fields, the message names them; where the colour is used inside an
// expression, it goes to a temporary the program never wrote, and the
// message is at the two calls instead. A field of a nested struct is named
// as written, not as the flattened field that holds it.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DFIELDS -o %t/out.json %s 2>&1 | FileCheck --check-prefix=FIELDS --implicit-check-not=error: %s
// FIELDS: direct-meter-two-destinations.p4([[#A2:]]): [--Werror=invalid] error: all meter operations must write to the same destination, however meta.b and meta.a are different
// RUN: %not %qzm-pna -DNESTED -o %t/out.json %s 2>&1 | FileCheck --check-prefix=NESTED --implicit-check-not=error: %s
// NESTED: direct-meter-two-destinations.p4([[#A2:]]): [--Werror=invalid] error: all meter operations must write to the same destination, however meta.b and meta.v.c are different
// NESTED: direct-meter-two-destinations.p4([[#A2-1]])
// Two locals of one name are two variables.
// RUN: %not %qzm-pna -DLOCALS -o %t/out.json %s 2>&1 | FileCheck --check-prefix=LOCALS --implicit-check-not=error: %s
// LOCALS: direct-meter-two-destinations.p4([[#A2:]]): [--Werror=invalid] error: all meter operations must write to the same destination, however x and x are different
// LOCALS-NEXT: action a2() { PNA_MeterColor_t x = dm.execute();
// LOCALS: direct-meter-two-destinations.p4([[#A2-1]])
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --check-prefix=TEMPS --implicit-check-not=error: %s
// TEMPS: direct-meter-two-destinations.p4([[#A2:]]): [--Werror=invalid] error: dm.execute(): all meter operations must write to the same destination: assign the colour of this call and of dm.execute() to the same field
// TEMPS: direct-meter-two-destinations.p4([[#A2-1]])
// RUN: test ! -e %t/out.json
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct V { PNA_MeterColor_t c; }
struct M { PNA_MeterColor_t a; PNA_MeterColor_t b; V v; }

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.PACKETS) dm;
#ifdef FIELDS
    action a1() { meta.a = dm.execute(); }
    action a2() { meta.b = dm.execute(); }
#elif defined(LOCALS)
    action a1() { PNA_MeterColor_t x = dm.execute(); if (x == PNA_MeterColor_t.RED) { hdr.h.a = 1; } }
    action a2() { PNA_MeterColor_t x = dm.execute(); if (x == PNA_MeterColor_t.RED) { hdr.h.b = 1; } }
#elif defined(NESTED)
    action a1() { meta.v.c = dm.execute(); }
    action a2() { meta.b = dm.execute(); }
#else
    action a1() { hdr.h.a = dm.execute() == PNA_MeterColor_t.RED ? 8w1 : 8w0; }
    action a2() { hdr.h.b = dm.execute() == PNA_MeterColor_t.GREEN ? 8w1 : 8w0; }
#endif
    table t {
        key = { hdr.h.a : exact; }
        actions = { a1; a2; }
        pna_direct_meter = dm;
    }
    apply {
        t.apply();
#ifdef FIELDS
        if (meta.a == PNA_MeterColor_t.RED || meta.b == PNA_MeterColor_t.RED) { hdr.h.a = 0; }
#endif
    }
}

control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
