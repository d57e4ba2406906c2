// REQUIRES: p4include, pna-backend
// A transition key reads fields only. A select on a stack's last index, or
// on a field of an element picked at run time, is written as a computation:
// the key moves into a temporary set at the end of the state, as a
// computed key does, and the NIC loads the file.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import pipeline_check; print(*pipeline_check.check(open(sys.argv[2], 'rb').read()))" %S/../programs/Inputs %t/out.json \
// RUN:   | FileCheck --allow-empty --check-prefix=SOUND %s
// SOUND-NOT: {{.}}
// RUN: FileCheck %s < %t/out.json
// CHECK:      "name" : "parse_tag",
// CHECK:      "op" : "last_stack_index",
// CHECK:      "op" : "set"
// CHECK:      "value" : "0x00000002",
// CHECK:      "transition_key" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "type" : "field",
// CHECK-NEXT:     "value" : ["scalars", "{{tmp[_0-9]*}}"]
// The two states after the stack collapse into one.
// CHECK:      "name" : "pick_one",
// CHECK:      "op" : "access_field",
// CHECK:      "op" : "set"
// CHECK:      "transition_key" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "type" : "field",
// CHECK-NEXT:     "value" : ["scalars", "{{tmp[_0-9]*}}"]
#include <core.p4>
#include <pna.p4>
header tag_t { bit<8> kind; bit<8> value; }
header end_t { bit<16> code; }
struct headers_t { tag_t[3] tags; end_t end; }
struct meta_t { bit<2> pick; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.pick = 0;
        transition parse_tag;
    }
    state parse_tag {
        pkt.extract(hdr.tags.next);
        transition select(hdr.tags.lastIndex) {
            2: pick_one;
            default: parse_tag;
        }
    }
    state pick_one {
        meta.pick = hdr.tags[0].value[1:0];
        transition parse_kind;
    }
    state parse_kind {
        transition select(hdr.tags[meta.pick].kind) {
            1: parse_end;
            default: accept;
        }
    }
    state parse_end {
        pkt.extract(hdr.end);
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.tags); pkt.emit(hdr.end); }
}
PNA_NIC(P(), C(), D()) main;
