// REQUIRES: p4include, pna-backend
// An initializer without a type, given to a struct parameter of a control's
// constructor (by position or by name, with names or as a list) or written
// as a parameter's default value, takes the parameter's type, as an argument
// of a call does. It was refused ("could not infer a type"), or put in place
// of the parameter as a tuple.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/named.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna -DLIST -o %t/list.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna -DBYNAME -o %t/byname.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna -DDEFAULT -o %t/default.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: %veska-json-check %t/named.json %t/list.json %t/byname.json %t/default.json
// RUN: python3 -c "import json, sys; [print(p['op'], *[v['value'] for v in p['parameters']]) for f in sys.argv[1:] for a in json.load(open(f))['actions'] for p in a['primitives']]" %t/named.json %t/list.json %t/byname.json %t/default.json | FileCheck %s
// CHECK:      assign ['scalars', 'M.x'] 0x00000007
// CHECK-NEXT: assign ['scalars', 'M.x'] 0x00000007
// CHECK-NEXT: assign ['scalars', 'M.x'] 0x00000007
// CHECK-NEXT: assign ['scalars', 'M.x'] 0x00000007
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct H { eth_t eth; }
struct M { bit<32> x; }
struct Cfg { bit<8> a; bool b; }

#if defined(DEFAULT)
control Mo(inout bit<32> v)(Cfg c = { a = 7, b = true }) {
#else
control Mo(inout bit<32> v)(Cfg c) {
#endif
    apply { if (c.b) { v = (bit<32>) c.a; } }
}

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#if defined(LIST)
    Mo({ 7, true }) m;
#elif defined(BYNAME)
    Mo(c = { b = true, a = 7 }) m;
#elif defined(DEFAULT)
    Mo() m;
#else
    Mo({ a = 7, b = true }) m;
#endif
    apply { m.apply(meta.x); }
}

control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
