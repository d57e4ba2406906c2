// REQUIRES: p4include, pna-backend
// A member of a header union renamed by a name annotation is, in a union
// stack, known by the one name the union's type lists for it: a select
// key on a field of that member of the stack's last element names the
// member as the extract into the stack's next element does, and the file
// loads.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print('type', t['headers']) for t in d['header_union_types']]; [print('extract', o['parameters'][0]['value']) for s in d['parsers'][0]['parse_states'] for o in s['parser_ops'] if o['op'] == 'extract']; [print('key', k['type'], k['value']) for s in d['parsers'][0]['parse_states'] for k in s['transition_key']]" %t/out.json | FileCheck %s
// CHECK:      type {{\[\['a', 'a_t'\], \['b', 'b_t'\]\]}}
// CHECK-NEXT: extract ['us', 'a']
// CHECK-NEXT: key union_stack_field ['us', 'a', 'x']
// CHECK-NOT:  aa
#include <core.p4>
#include <pna.p4>
header a_t { bit<8> x; }
header b_t { bit<16> z; }
header_union u_t { @name("aa") a_t a; b_t b; }
struct headers_t { u_t[2] us; }
struct meta_t { }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.us.next.a);
        transition select(hdr.us.last.a.x) {
            1: start;
            default: accept;
        }
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
