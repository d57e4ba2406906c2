// REQUIRES: p4include, pna-backend
// An initializer cast to a specialised generic struct is typed against the
// struct's fields as specialised, whether it names its components, lists
// them, or leaves some or all to their defaults; a component that does not
// fit is refused against the specialised field type.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --top4 FrontEnd_.*DefaultValues --dump %t %s 2>&1 | FileCheck --allow-empty --check-prefix=OK %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck %s --input-file %t/generic-struct-initializer-cast-0001-FrontEnd_*_DefaultValues.p4
// RUN: %not %qzm-pna -DBAD %s 2>&1 | FileCheck --check-prefix=BAD %s
// OK-NOT: error:
// BAD: error: '(Pair<bit<16>>){ true, ... }'
// BAD: Cannot cast implicitly type 'bool' to type 'bit<16>'
#include <core.p4>
#include <pna.p4>
struct Pair<T> { T first; T second; }
struct H { }
struct M { bit<16> a; bit<16> b; bit<16> c; bit<16> d; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
#ifdef BAD
        Pair<bit<16>> bad = (Pair<bit<16>>){ true, ... };
        meta.a = bad.first;
#else
        Pair<bit<16>> named = (Pair<bit<16>>){ first = 1, second = 2 };
        Pair<bit<16>> defaults = (Pair<bit<16>>){...};
        Pair<bit<16>> some = (Pair<bit<16>>){ first = 3, ... };
        Pair<bit<16>> listed = (Pair<bit<16>>){ 4, 5 };
        Pair<bit<16>> listedSome = (Pair<bit<16>>){ 6, ... };
        meta.a = named.second + defaults.first;
        meta.b = some.first + some.second;
        meta.c = listed.first + listed.second;
        meta.d = listedSome.first + listedSome.second;
#endif
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
// CHECK-LABEL: control C(
// CHECK: Pair<bit<16>> named = (Pair<bit<16>>){first = 16w1,{{ ?}}second = 16w2};
// CHECK-NEXT: Pair<bit<16>> defaults = (Pair<bit<16>>){first = 16w0,{{ ?}}second = 16w0};
// CHECK-NEXT: Pair<bit<16>> some = (Pair<bit<16>>){first = 16w3,{{ ?}}second = 16w0};
// CHECK-NEXT: Pair<bit<16>> listed = (Pair<bit<16>>){first = 16w4,{{ ?}}second = 16w5};
// CHECK-NEXT: Pair<bit<16>> listedSome = (Pair<bit<16>>){first = 16w6,{{ ?}}second = 16w0};
