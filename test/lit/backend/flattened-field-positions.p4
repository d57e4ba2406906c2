// REQUIRES: p4include, pna-backend
// A field of a nested metadata structure, or of a structure inside a
// header, is flattened into a field of its own; it keeps the position of
// the access as written, so a message quotes the whole access and the
// pipeline description's source fragments hold the whole statement.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; [print(p['source_info']['source_fragment']) for a in json.load(open(sys.argv[1]))['actions'] for p in a['primitives']]" %t/out.json | FileCheck %s
// CHECK-DAG: meta.m.k = hdr.h.s.x
// CHECK-DAG: hdr.h.s.y = meta.m.k + 1
// RUN: %not %qzm-pna -DCONDITIONAL -o %t/cond.json %s 2>&1 | FileCheck --check-prefix=COND %s
// COND: flattened-field-positions.p4([[# @LINE + 26]]): [--Werror=target-error] error: meta.m.col = mtr.execute(7): Conditional execution in actions unsupported on this target
#include <core.p4>
#include <pna.p4>

struct pair_t { bit<8> x; bit<8> y; }
header h_t { bit<16> a; pair_t s; }
struct H { h_t h; }
struct inner_t { PNA_MeterColor_t col; bit<8> k; }
struct M { inner_t m; }

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#ifdef CONDITIONAL
    Meter<bit<12>>(1024, PNA_MeterType_t.PACKETS) mtr;
#endif
    action copy() {
        meta.m.k = hdr.h.s.x;
        hdr.h.s.y = meta.m.k + 1;
    }
    action colour() {
#ifdef CONDITIONAL
        if (hdr.h.a == 1) {
            meta.m.col = mtr.execute(7);
        }
#endif
    }
    table t {
        key = { hdr.h.a : exact; }
        actions = { copy; colour; }
    }
    apply { t.apply(); }
}

control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
