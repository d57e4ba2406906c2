// REQUIRES: p4include, pna-backend
// Extern instances declared at the top level are written as a control's
// own are: a Counter that actions of the control share gets its array and
// its instance, which the primitive names; a direct counter gets its array
// entry bound to the table that names it, and no extern instance.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: FileCheck %s < %t/out.json
#include <core.p4>
#include <pna.p4>
Counter<bit<32>, bit<8>>(16, PNA_CounterType_t.PACKETS) gcnt;
DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS_AND_BYTES) gdirect;
struct headers_t { }
struct meta_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action one() { gcnt.count(meta.m); }
    action two() { gcnt.count(meta.m + 1); gdirect.count(); }
    table t { key = { meta.m: exact; } actions = { one; two; } pna_direct_counter = gdirect; }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;

// CHECK:      "counter_arrays" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "name" : "gcnt",
// CHECK-NEXT:     "id" : 0,
// CHECK:          "size" : 16,
// CHECK-NEXT:     "is_direct" : false
// CHECK-NEXT:   },
// CHECK-NEXT:   {
// CHECK-NEXT:     "name" : "gdirect",
// CHECK-NEXT:     "id" : 1,
// CHECK:          "is_direct" : true,
// CHECK-NEXT:     "binding" : "C.t"
// CHECK-NEXT:   }
// CHECK-NEXT: ],
// CHECK:          "op" : "_Counter_count",
// CHECK-NEXT:     "parameters" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "type" : "extern",
// CHECK-NEXT:         "value" : "gcnt"
// CHECK:          "with_counters" : true,
// CHECK:      "extern_instances" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "name" : "gcnt",
// CHECK-NEXT:     "id" : 0,
// CHECK-NEXT:     "type" : "Counter",
// CHECK:          "attribute_values" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "name" : "n_counters",
// CHECK-NEXT:         "type" : "hexstr",
// CHECK-NEXT:         "value" : "0x00000010"
// CHECK:      ],
// CHECK-NEXT: "field_aliases"
// CHECK-NOT:  DirectCounter
