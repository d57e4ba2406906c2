// REQUIRES: p4include, pna-backend
// A key is not moved onto a local header that nothing in the control makes
// valid: the target reads a key field of an invalid header as 0 either way,
// but wants an instance that a key reads and nothing extracts or adds to be
// metadata, and the pipeline description was refused. The key stays where it
// is written and reads there the invalid header the copy left (f's out
// parameter makes hdr.h invalid), or the field a copy wrote. A local header
// made valid still takes the key.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --check-prefix=WARN %s
// WARN: warning: accessing a field of an invalid header hdr.h
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(t['name'], *['.'.join(k['target']) for k in t['key']]) for p in d['pipelines'] for t in p['tables'] if t['key']]" %t/out.json | FileCheck --check-prefix=KEY %s
// KEY-DAG: C.out_param h.a
// KEY-DAG: C.header_copy g.a
// KEY-DAG: C.field_copy scalars.M.x
// KEY-DAG: C.made_valid x_1.a
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/out.json | FileCheck --check-prefix=OPS %s
// OPS:      A remove_header ['[[TEMP:hdr_[0-9]+_h]]']
// OPS:      A assign_header ['h', '[[TEMP]]']
// OPS:      A assign_header ['g', '[[NEVER:never_[0-9]+]]']
// OPS:      A assign {{.}}['scalars', 'M.x'], {{.}}'[[NEVER]]', 'a']]
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t h; h_t g; h_t v; }
struct M { bit<8> x; }
bit<8> f(out H hdr) { return 1; }
void make(out h_t x) { x.setValid(); x.a = 3; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.g); pkt.extract(hdr.v); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    h_t never;
    action hit() { }
    table out_param { key = { hdr.h.a : exact; } actions = { hit; } }
    table header_copy { key = { hdr.g.a : exact; } actions = { hit; } }
    table field_copy { key = { m.x : exact; } actions = { hit; } }
    table made_valid { key = { hdr.v.a : exact; } actions = { hit; } }
    apply {
        bit<8> r = f(hdr);
        out_param.apply();
        hdr.g = never;
        header_copy.apply();
        m.x = never.a;
        field_copy.apply();
        make(hdr.v);
        made_valid.apply();
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.g); pkt.emit(hdr.v); }
}
PNA_NIC(P(), C(), D()) main;
