// REQUIRES: p4include, pna-backend
// The NIC calls the main blocks with the arguments of their types in pna.p4
// only: a further `in` or directionless parameter reads as its default
// value. One that gets no value and has none to fall back on (an optional
// one left out) is refused at the parameter when it is read or written, and
// no file is written; an unused one is no matter.
//   READ   an optional `in` parameter read
//   WRITE  an optional `out` parameter written
//   HEADER a header's default, which only a literal, an enumeration
//          member or a struct's or tuple's value could stand in for
//   TYPEDEF a default of a typedef of bit<8> takes the width of bit<8>
//   STRUCT a struct's default
//   KEY    parameters in table keys (the target keys on fields only): read
//          from variables set to the defaults when the control starts
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck %s < %t/out.json
// RUN: %not %qzm-pna -DREAD -o %t/read.json %s 2>&1 | FileCheck --check-prefix=READ %s
// RUN: %not %qzm-pna -DWRITE -o %t/write.json %s 2>&1 | FileCheck --check-prefix=WRITE %s
// RUN: %not %qzm-pna -DHEADER -o %t/header.json %s 2>&1 | FileCheck --check-prefix=HEADER %s
// RUN: test ! -e %t/read.json && test ! -e %t/write.json && test ! -e %t/header.json
// RUN: %qzm-pna -DTYPEDEF -o %t/typedef.json %s
// RUN: FileCheck --check-prefix=TYPEDEF %s < %t/typedef.json
// TYPEDEF: "value" : "0x0f"
// RUN: %qzm-pna -DSTRUCT -o %t/struct.json %s
// RUN: FileCheck --check-prefix=STRUCT %s < %t/struct.json
// STRUCT: "value" : "0x2a"
// TYPEDEF-NOT: "value" : "0xff"
// RUN: %qzm-pna -DKEY --Wdisable=unused -o %t/key.json %s 2> %t/key.txt
// RUN: test ! -s %t/key.txt
// RUN: %veska-json-check %t/key.json
// RUN: python3 -c "import json, sys; j = json.load(open(sys.argv[1])); [print(k['name'], json.dumps(k['target'])) for p in j['pipelines'] for t in p['tables'] for k in t['key']]; [print(p['op'], json.dumps(p['parameters'])) for a in j['actions'] for p in a['primitives']]" %t/key.json | FileCheck --check-prefix=KEY %s
// KEY:      extra[3:0] ["scalars", "extra_0"]
// KEY-NEXT: flag ["scalars", "flag_0"]
// KEY-NEXT: hdr.h.c ["scalars", "d_0"]
// KEY:      assign [{"type": "field", "value": ["scalars", "extra_0"]}, {"type": "hexstr", "value": "0x05"}]
// KEY-NEXT: assign [{"type": "field", "value": ["scalars", "flag_0"]}, {{.*}}true
// KEY-NEXT: assign [{"type": "field", "value": ["scalars", "d_0"]}, {"type": "hexstr", "value": "0x06"}]
// READ: unpassed-main-parameters.p4([[# @LINE+19]]): [--Werror=unsupported] error: opt: VESKA passes a main block only the arguments of its type in pna.p4: this parameter gets no value, and it has no default value to read instead
// READ-NOT: error
// WRITE: unpassed-main-parameters.p4([[# @LINE+19]]): [--Werror=unsupported] error: o: VESKA passes a main block only the arguments of its type in pna.p4: this out parameter has no argument to read or write
// WRITE-NOT: error
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; }
typedef bit<8> B8;
struct pair_t { bit<8> x; bit<8> y; }
struct H { h_t h; }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd,
         in bit<8> k = 9) {
    state start { pkt.extract(hdr.h); hdr.h.c = k; transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd, in bit<8> extra = 5, bit<8> d = 6,
          in bool flag = true, @optional in bit<8> unused
#if defined(READ)
          , @optional in bit<8> opt
#elif defined(WRITE)
          , @optional out bit<8> o
#elif defined(HEADER)
          // HEADER: unpassed-main-parameters.p4([[# @LINE+1]]): [--Werror=unsupported] error: hh: VESKA passes a main block only the arguments of its type in pna.p4: only a literal, an enumeration member or a struct's or tuple's value can stand in for this parameter as its default
          , in h_t hh = {7, 8, 9}
#elif defined(TYPEDEF)
          , in B8 neg = 5
#elif defined(STRUCT)
          , in pair_t pr = {40, 2}
#endif
          ) {
#if defined(KEY)
    action set(bit<8> v) { hdr.h.b = v; }
    table t {
        key = { extra[3:0] : exact; flag : exact; hdr.h.c : exact; }
        actions = { set; NoAction; }
        default_action = NoAction;
    }
#endif
    apply {
        if (flag) { hdr.h.a = extra; }
        hdr.h.b = d;
#if defined(READ)
        hdr.h.c = opt;
#elif defined(WRITE)
        o = hdr.h.c;
#elif defined(HEADER)
        if (hh.isValid()) { hdr.h.c = 1; }
#elif defined(TYPEDEF)
        hdr.h.c = (bit<8>)((bit<32>)(-neg) >> 4);
#elif defined(STRUCT)
        hdr.h.c = pr.x + pr.y;
#elif defined(KEY)
        // The key reads d itself once the copy is propagated.
        hdr.h.c = d;
        t.apply();
#endif
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;

// CHECK: "parser_ops" : [
// CHECK: "value" : "0x09"
// CHECK: "actions" : [
// CHECK-DAG: "value" : "0x05"
// CHECK-DAG: "value" : "0x06"
