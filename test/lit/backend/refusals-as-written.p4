// REQUIRES: p4include
// Back-end refusals at the program's own source, quoting what it wrote: a
// Hash algorithm the target lacks at the instance that names it (not in
// pna.p4); a colour-aware execute with its colour as written, not the
// number it is lowered to; a shift or a slice whose amount or base is a
// call's result, as written, not with the temporary that holds it.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not=error:
// RUN: %not %qzm-pna -DMETERS -o %t.json %s 2>&1 | FileCheck %s --check-prefix=METERS --implicit-check-not=error:
// RUN: %not %qzm-pna -DSHIFTS -o %t.json %s 2>&1 | FileCheck %s --check-prefix=SHIFTS --implicit-check-not=error:
#include <core.p4>
#include <pna.p4>
header h_t { bit<32> a; bit<48> d; }
struct H { h_t h; }
struct M { bit<16> x; PNA_MeterColor_t col; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) h_ok;
#if defined(SHIFTS)
    Register<bit<16>, bit<1>>(2) r;
    apply {
        meta.x = meta.x << r.read(0);
// SHIFTS: refusals-as-written.p4([[#@LINE-1]]): [--Werror=overlimit] error: meta.x << r.read(0): shift amount limited to 8 bits on this target
        meta.x[r.read(1) +: 4] = 1;
// SHIFTS: refusals-as-written.p4([[#@LINE-1]]): [--Werror=target-error] error: meta.x{{\[}}r.read(1) +: 4]: a slice whose base is known only at run time cannot be assigned on this target
    }
#elif !defined(METERS)
    Hash<bit<16>>(PNA_HashAlgorithm_t.ONES_COMPLEMENT16) h_bad;
// CHECK: refusals-as-written.p4([[#@LINE-1]]): [--Werror=unsupported] error: ONES_COMPLEMENT16: unsupported hash algorithm for Hash
// CHECK-NEXT: Hash<bit<16>>(PNA_HashAlgorithm_t.ONES_COMPLEMENT16) h_bad;
// CHECK-NEXT: {{^ *}}^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^{{$}}
    action a() { meta.x = h_bad.get_hash({hdr.h.a}) + h_ok.get_hash({hdr.h.a}); }
    apply { a(); }
#else
    DirectMeter(PNA_MeterType_t.PACKETS) dm;
    Meter<bit<8>>(4, PNA_MeterType_t.BYTES) m;
    action b() {
        meta.col = dm.execute(PNA_MeterColor_t.GREEN);
// METERS: refusals-as-written.p4([[#@LINE-1]]): [--Werror=unsupported] error: dm.execute(PNA_MeterColor_t.GREEN): the target's direct meters are colour-blind; a colour-aware execute is not supported
        meta.col = m.execute(2, PNA_MeterColor_t.YELLOW);
// METERS: refusals-as-written.p4([[#@LINE-1]]): [--Werror=unsupported] error: m.execute(2, PNA_MeterColor_t.YELLOW): the target's meters are colour-blind; a colour-aware execute is not supported
    }
    table t { key = { hdr.h.d : exact; } actions = { b; } pna_direct_meter = dm; }
    apply { t.apply(); }
#endif
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
