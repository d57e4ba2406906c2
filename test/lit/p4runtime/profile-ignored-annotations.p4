// REQUIRES: p4include
// Each selector annotation that an action profile cannot use is warned
// about at the annotation, once: all of them, where the warnings at the
// profile's name kept only the first.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/p.json --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --implicit-check-not=warning: %s
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { bit<8> x; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    @max_group_size(8)
// CHECK: profile-ignored-annotations.p4([[#@LINE-1]]): [--Wwarn=ignore] warning: Ignoring annotation @max_group_size on action profile 'C.ap', which does not have a selector
// CHECK-NEXT: {{^}}    @max_group_size(8){{$}}
    @selector_size_semantics("sum_of_weights")
// CHECK: profile-ignored-annotations.p4([[#@LINE-1]]): [--Wwarn=ignore] warning: Ignoring annotation @selector_size_semantics on action profile 'C.ap', which does not have a selector
    @max_member_weight(4)
// CHECK: profile-ignored-annotations.p4([[#@LINE-1]]): [--Wwarn=ignore] warning: Ignoring annotation @max_member_weight on action profile 'C.ap', which does not have a selector
    ActionProfile(32w16) ap;
    @selector_size_semantics("sum_of_weights") @max_member_weight(4)
// CHECK: profile-ignored-annotations.p4([[#@LINE-1]]): [--Wwarn=ignore] warning: Ignoring annotation @max_member_weight on action profile 'C.as', which does not use 'sum_of_members' as its SelectorSizeSemantics
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 32w1024, 32w16) as;
    action a() { hdr.h.a = 1; }
    table t1 { key = { hdr.h.a : exact; } actions = { a; } pna_implementation = ap; }
    table t2 { key = { hdr.h.a : exact; hdr.h.b : selector; } actions = { a; } pna_implementation = as; }
    apply { t1.apply(); t2.apply(); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
