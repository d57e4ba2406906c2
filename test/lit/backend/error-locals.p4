// REQUIRES: p4include, pna-backend
// A local of type error (the code a verify picks at run time, or an error
// kept across branches in a control) is a scalar field of the error's
// width: every operand that names it has a field to name, and the target
// loads the program.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not={{.}} %s
// RUN: python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import pipeline_check; print(*pipeline_check.check(open(sys.argv[2], 'rb').read()))" %S/../programs/Inputs %t/out.json \
// RUN:   | FileCheck --allow-empty --check-prefix=SOUND %s
// SOUND-NOT: {{.}}
// RUN: python3 -c "import json, sys; j = json.load(open(sys.argv[1])); s = [t for t in j['header_types'] if t['name'] == 'scalars_t'][0]; [print('field', f[0], f[1]) for f in s['fields']]; [print('op', op['op'], json.dumps(op['parameters'])) for st in j['parsers'][0]['parse_states'] for op in st['parser_ops'] if op['op'] in ('set', 'verify')]" %t/out.json | FileCheck --check-prefix=JSON %s
// JSON-DAG: field [[WHY:[a-z_0-9]+]] 32
// JSON-DAG: field [[KEPT:[a-z_0-9]+]] 32
// JSON-DAG: op set [{"type": "field", "value": ["scalars", "[[WHY]]"]}, {"type": "hexstr", "value": "0x8"}]
// JSON-DAG: op set [{"type": "field", "value": ["scalars", "[[WHY]]"]}, {"type": "hexstr", "value": "0x7"}]
// JSON-DAG: op verify [{{.*}}, {"type": "field", "value": ["scalars", "[[WHY]]"]}]
#include <core.p4>
#include <pna.p4>

error { Short, Long }

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> seen; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        error why = hdr.h.a > 10 ? error.Long : error.Short;
        verify(hdr.h.b == 0, why);
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action mark(bit<8> v) { meta.seen = v; }
    table t { key = { hdr.h.a : exact; } actions = { mark; } default_action = mark(0); }
    apply {
        error kept = error.NoError;
        if (hdr.h.isValid()) {
            kept = istd.parser_error;
        }
        t.apply();
        if (kept == error.Long) {
            hdr.h.b = meta.seen;
        }
        send_to_port((PortId_t)0);
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
