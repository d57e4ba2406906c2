// REQUIRES: p4include, pna-backend
// A field of a header stack element picked at run time, as a destination.
// The "assign" primitive writes it as an expression: a constant written in
// the deparser, a register cell read in the control. An extern call names
// the field its result goes to, so the result of a hash or a checksum is
// refused there, as is emitting such an element: the deparser emits the
// headers it names.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(p['op'], p['parameters'][0]['value']['value']['op']) for a in d['actions'] + d['deparsers'] for p in a['primitives'] if p['op'] == 'assign' and p['parameters'][0]['type'] == 'expression']" %t/out.json | FileCheck %s
// CHECK: assign access_field
// CHECK-NEXT: assign access_field
// CHECK-NOT: assign
// RUN: %not %qzm-pna -DREFUSED -o %t/refused.json %s 2>&1 | FileCheck --check-prefix=REFUSED --implicit-check-not=error: %s
// RUN: test ! -e %t/refused.json
// REFUSED: error: hdr.s[meta.i].v: the result of ck.get() cannot be stored in a header stack element picked at run time on this target; store it in a variable first
// REFUSED: error: hdr.s[meta.i].v: the result of h.get_hash({hdr.eth.src}) cannot be stored in a header stack element picked at run time on this target; store it in a variable first
// REFUSED: error: hdr.s[meta.i + 1]: emitting a header stack element picked at run time is not supported on this target
// REFUSED: error: hdr.s[meta.i].v: the result of dck.get() cannot be stored in a header stack element picked at run time on this target; store it in a variable first
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
header s_t { bit<16> v; }
struct H { eth_t eth; s_t[2] s; }
struct M { bit<1> i; }

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
#ifdef REFUSED
    InternetChecksum() ck;
#endif
    state start {
        pkt.extract(hdr.eth);
        pkt.extract(hdr.s.next);
        pkt.extract(hdr.s.next);
        meta.i = hdr.eth.type[0:0];
#ifdef REFUSED
        ck.clear();
        ck.add({ hdr.eth.type });
        hdr.s[meta.i].v = ck.get();
#endif
        transition accept;
    }
}

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Register<bit<16>, bit<1>>(2) r;
#ifdef REFUSED
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) h;
#endif
    apply {
        hdr.s[meta.i].v = r.read(0);
#ifdef REFUSED
        hdr.s[meta.i].v = h.get_hash({hdr.eth.src});
#endif
    }
}

control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
#ifdef REFUSED
    InternetChecksum() dck;
#endif
    apply {
        hdr.s[meta.i].v = 5;
#ifdef REFUSED
        pkt.emit(hdr.s[meta.i + 1]);
        dck.clear();
        dck.add({ hdr.eth.type });
        hdr.s[meta.i].v = dck.get();
#endif
        pkt.emit(hdr.eth);
        pkt.emit(hdr.s);
    }
}

PNA_NIC(P(), C(), D()) main;
