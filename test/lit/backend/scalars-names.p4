// REQUIRES: p4include, pna-backend
// The instance that holds the locals and the flattened metadata, and its
// header type, are the back end's own: when the program takes "scalars_t"
// for a header type or "scalars" for a header, they get names of their
// own, and every reference keeps meaning the program's object.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DTYPE -o %t/type.json %s
// RUN: %veska-json-check %t/type.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print('instance', h['name'], h['header_type']) for h in d['headers']]; [print('type', t['name'], [f[0] for f in t['fields']]) for t in d['header_types']]" %t/type.json > %t/type.txt
// RUN: python3 %S/Inputs/assignments.py %t/type.json >> %t/type.txt
// RUN: FileCheck --check-prefix=TYPE %s < %t/type.txt
// RUN: %qzm-pna -DFIELD -o %t/field.json %s
// RUN: %veska-json-check %t/field.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print('instance', h['name'], h['header_type']) for h in d['headers']]" %t/field.json > %t/field.txt
// RUN: python3 %S/Inputs/assignments.py %t/field.json >> %t/field.txt
// RUN: FileCheck --check-prefix=FIELD %s < %t/field.txt
// TYPE:      instance h scalars_t
// TYPE:      instance scalars [[ST:scalars_t_0]]
// TYPE-NEXT: type scalars_t ['a', 'b']
// TYPE:      type [[ST]] [{{.*}}'meta_t.x', '_padding_1']
// TYPE-NEXT: scalars.meta_t.x = {"type": "runtime_data", "value": 0}
// TYPE-NEXT: h.a = (({"type": "local", "value": 0} + h.b) & 255)
// FIELD:      instance scalars h_t
// FIELD:      instance [[S:scalars_0]] scalars_t
// FIELD-NEXT: [[S]].meta_t.x = {"type": "runtime_data", "value": 0}
// FIELD-NEXT: scalars.a = (({"type": "local", "value": 0} + scalars.b) & 255)
#include <core.p4>
#include <pna.p4>
#ifdef TYPE
header scalars_t { bit<8> a; bit<8> b; }
#define H scalars_t
#define F h
#else
header h_t { bit<8> a; bit<8> b; }
#define H h_t
#define F scalars
#endif
struct headers_t { H F; }
struct meta_t { bit<8> x; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.F); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action a(bit<8> v) { meta.x = v; hdr.F.a = meta.x + hdr.F.b; }
    table t { key = { hdr.F.a : exact; } actions = { a; } }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.F); }
}
PNA_NIC(P(), C(), D()) main;
