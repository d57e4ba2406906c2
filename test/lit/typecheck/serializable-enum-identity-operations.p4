// REQUIRES: p4include, pna-backend
// An operation on a serializable enum's value is of the underlying type, also
// one that the optimiser finds gives the value back: a unary plus, a double
// complement, a shift by an amount that comes out as zero. Once reduced, such
// a value is still of the underlying type where the program is checked
// again: in a conditional with a value of the underlying type it is the
// enum's value, compiled as the explicit cast is (the actions' parameters
// alike, and the JSON accepted by the NIC's checker). (The reduced value took
// the enum's type back, and the conditional was refused.)
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DVALUE='S.A >> (meta.m - meta.m)' -o %t/shr-member.json %s
// RUN: %qzm-pna -DVALUE='(int<8>)S.A' -o %t/cast-member.json %s
// RUN: %veska-json-check %t/shr-member.json
// RUN: python3 %S/Inputs/same-action-parameters.py %t/shr-member.json %t/cast-member.json
// RUN: %qzm-pna -DVALUE='s >> (meta.m - meta.m)' -o %t/shr-local.json %s
// RUN: %qzm-pna -DVALUE='(int<8>)s' -o %t/cast-local.json %s
// RUN: %veska-json-check %t/shr-local.json
// RUN: python3 %S/Inputs/same-action-parameters.py %t/shr-local.json %t/cast-local.json
// RUN: %qzm-pna -DVALUE='s << (meta.m - meta.m)' -o %t/shl-local.json %s
// RUN: python3 %S/Inputs/same-action-parameters.py %t/shl-local.json %t/cast-local.json
// RUN: %qzm-pna -DVALUE='+s' -o %t/plus-local.json %s
// RUN: python3 %S/Inputs/same-action-parameters.py %t/plus-local.json %t/cast-local.json
// RUN: %qzm-pna -DVALUE='~~s' -o %t/cmpl-local.json %s
// RUN: python3 %S/Inputs/same-action-parameters.py %t/cmpl-local.json %t/cast-local.json
// The member's value is -128: the conditional gives -0x80 or 5.
// RUN: python3 -c "import json,sys; print(json.dumps([p['parameters'] for a in json.load(open(sys.argv[1]))['actions'] for p in a['primitives']]))" %t/shr-member.json | FileCheck --check-prefix=MEMBER %s
// MEMBER: "-0x80"
// MEMBER-SAME: "0x05"
// Two shifts of the enum's value that shift out every bit are zero, as two
// such shifts of a value of the underlying type are, without a warning.
// RUN: %qzm-pna -DVALUE='(s << 4) << 4' -o %t/out-local.json %s 2>&1 | FileCheck --allow-empty --check-prefix=SILENT %s
// RUN: %qzm-pna -DVALUE='(i << 4) << 4' -o %t/out-bits.json %s
// RUN: python3 %S/Inputs/same-action-parameters.py %t/out-local.json %t/out-bits.json
// SILENT-NOT: {{warning|error}}
#include <core.p4>
#include <pna.p4>
enum int<8> S { A = -128 }
struct H { }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        S s = (S)(int<8>)meta.m;
        int<8> i = (int<8>)meta.m;
        int<8> v = meta.m == 1 ? (VALUE) : (int<8>)5;
        meta.m = (bit<8>)v + (bit<8>)(i - i) + (bit<8>)((int<8>)s - (int<8>)s);
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
