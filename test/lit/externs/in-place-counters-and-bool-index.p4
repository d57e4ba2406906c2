// REQUIRES: p4include, pna-backend
// Two direct counters made in place, without names of their own, get
// distinct names: the loader and a controller tell counters apart by name.
// Where a table gives both the architecture's idle-timeout property and the
// other name, the architecture's decides (the other is only warned about).
// A bool cell index is given to the target as its bit.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: FileCheck --check-prefix=WARN --implicit-check-not=warning: %s < %t/err.txt
// WARN: warning: Unknown table property: support_timeout
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print('counter', c['name'], c['binding']) for c in d['counter_arrays'] if c['is_direct']]; [print('table', t['name'], t['support_timeout']) for t in d['pipelines'][0]['tables'] if t['key']]; [print(p['op'], json.dumps(p['parameters'][1])) for a in d['actions'] for p in a['primitives'] if p['op'] in ('_Counter_count', '_Meter_execute')]" %t/out.json | FileCheck %s
// CHECK: counter counter C.t1
// CHECK-NEXT: counter counter_0 C.t2
// CHECK-NEXT: table C.t1 False
// CHECK-NEXT: table C.t2 False
// CHECK-NEXT: _Counter_count {"type": "expression", {{.*}}"op": "b2d", "left": null, "right": {"type": "bool", "value": true}
// CHECK-NEXT: _Meter_execute {"type": "expression", {{.*}}"op": "b2d", "left": null, "right": {"type": "expression"
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bool>(2, PNA_CounterType_t.PACKETS) by_flag;
    Meter<bool>(2, PNA_MeterType_t.PACKETS) rate;
    action set(bit<8> v) { hdr.h.b = v; }
    table t1 {
        key = { hdr.h.a : exact; }
        actions = { set; NoAction; }
        pna_direct_counter = DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS);
        pna_idle_timeout = PNA_IdleTimeout_t.NO_TIMEOUT;
        support_timeout = true;
    }
    table t2 {
        key = { hdr.h.b : exact; }
        actions = { set; NoAction; }
        pna_direct_counter = DirectCounter<bit<32>>(PNA_CounterType_t.BYTES);
    }
    apply {
        t1.apply();
        t2.apply();
        by_flag.count(true);
        if (rate.execute(hdr.h.a == 2) == PNA_MeterColor_t.RED) { hdr.h.a = 0; }
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
