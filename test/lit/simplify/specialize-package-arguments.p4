// REQUIRES: p4include, pna-backend
// The blocks given to the package are never inlined, so each one given
// constructor arguments becomes a copy holding them, whatever the values are
// written as: a cast to one of the architecture's new types, a constant of
// such a type, an error member, a control given such a value in turn.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; j = json.load(open(sys.argv[1])); [print(o['op'], json.dumps(o['parameters'])) for p in j['parsers'] for s in p['parse_states'] for o in s['parser_ops']]; [print(c['name'], json.dumps(c['expression'])) for p in j['pipelines'] for c in p['conditionals']]; [print(p['op'], json.dumps(p['parameters'])) for a in j['actions'] for p in a['primitives']]" %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct H { eth_t eth; }
struct M { bool special; }

// The parser's port.
// CHECK: set [{"type": "field", "value": ["scalars", "M.special"]}, {{.*}}"left": {"type": "field", "value": ["pna_main_parser_input_metadata", "input_port"]}, "right": {"type": "hexstr", "value": "0x00000003"}{{.*}}
parser P(packet_in pkt, out H h, inout M m, in pna_main_parser_input_metadata_t istd)
        (PortId_t special) {
    state start {
        pkt.extract(h.eth);
        m.special = istd.input_port == special;
        transition accept;
    }
}

control Stage(inout H h);

control Add(inout H h)(PortId_t k) {
    apply { h.eth.type = h.eth.type + (bit<16>) (bit<32>) k; }
}

// The error member, the port and the constant; then the port the nested
// control is given.
// CHECK: {"type": "expression", "value": {"op": "==", "left": {"type": "field", "value": ["pna_main_input_metadata", "parser_error"]}, "right": {"type": "hexstr", "value": "0x2"}}}
// CHECK: send_to_port [{"type": "hexstr", "value": "0x00000006"}]
// CHECK: send_to_port [{"type": "hexstr", "value": "0xfffffffd"}]
// CHECK: assign [{"type": "field", "value": ["eth", "type"]}, {{.*}}"right": {"type": "hexstr", "value": "0x0002"}{{.*}}
control C(inout H h, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd)
        (PortId_t port, InterfaceId_t cpu, error e, Stage s) {
    apply {
        s.apply(h);
        if (istd.parser_error == e) {
            send_to_port(port);
        } else {
            send_to_port((PortId_t) (bit<32>) cpu);
        }
    }
}

control D(packet_out pkt, inout H h, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.eth); }
}

PNA_NIC(P((PortId_t) 3),
        C((PortId_t) 6, PNA_PORT_CPU, error.NoMatch, Add((PortId_t) 2)),
        D()) main;
