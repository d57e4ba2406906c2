// REQUIRES: p4include, pna-backend
// v1model's log_msg is a primitive of the target, which takes the message
// and then a parameters vector: the values of the data, taken apart when
// it is a list, a struct or a header, and empty without data. In a control,
// an action (an action parameter stays one) and a deparser.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(p['op'], json.dumps(p['parameters'])) for b in d['actions'] + d['deparsers'] for p in b['primitives'] if p['op'] == 'log_msg']" %t/out.json | FileCheck %s
// CHECK: log_msg [{"type": "string", "value": "p={} {}"}, {"type": "parameters_vector", "value": [{"type": "field", "value": ["scalars", "tmp"]}, {"type": "field", "value": ["scalars", "tmp_0"]}]}]
// CHECK-NEXT: log_msg [{"type": "string", "value": "p={}"}, {"type": "parameters_vector", "value": [{"type": "runtime_data", "value": 0}]}]
// CHECK-NEXT: log_msg [{"type": "string", "value": "hello"}, {"type": "parameters_vector", "value": []}]
// CHECK-NEXT: log_msg [{"type": "string", "value": "a={}"}, {"type": "parameters_vector", "value": [{"type": "field", "value": ["h", "a"]}]}]
// CHECK-NEXT: log_msg [{"type": "string", "value": "s={} {}"}, {"type": "parameters_vector", "value": [{"type": "field", "value": ["s_0", "a"]}, {"type": "field", "value": ["s_0", "b"]}]}]
// CHECK-NEXT: log_msg [{"type": "string", "value": "h={} {} {}"}, {"type": "parameters_vector", "value": [{"type": "field", "value": ["h", "a"]}, {"type": "field", "value": ["h", "b"]}, {"type": "field", "value": ["h", "c"]}]}]
// CHECK-NEXT: log_msg [{"type": "string", "value": "out"}, {"type": "parameters_vector", "value": []}]
// In a parser the target has no call of it: refused at the call.
// RUN: %not %qzm-pna -DPARSER -o %t/parser.json %s 2>&1 | FileCheck --check-prefix=PARSER --implicit-check-not=error: %s
// PARSER: log-msg-parameters.p4([[# @LINE+14]]): [--Werror=unknown] error: log_msg: unknown extern function
#include <core.p4>
#include <v1model.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; bit<16> c; }
struct H { h_t h; }
struct S { bit<8> a; bit<4> b; }
struct M { }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
#ifdef PARSER
        log_msg("parsed");
#endif
        transition accept;
    }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set(bit<8> p) {
        log_msg("p={} {}", {p, hdr.h.a});
        log_msg("p={}", p);
        hdr.h.b = p;
    }
    table t {
        key = { hdr.h.a : exact; }
        actions = { set; NoAction; }
    }
    apply {
        log_msg("hello");
        log_msg("a={}", hdr.h.a);
        S s = { hdr.h.a, 3 };
        log_msg("s={} {}", s);
        log_msg("h={} {} {}", hdr.h);
        t.apply();
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply {
        log_msg("out");
        pkt.emit(hdr.h);
    }
}
PNA_NIC(P(), C(), D()) main;
