// REQUIRES: p4include, pna-backend
// A serializable enum declared over a typedef (directly or through another
// typedef) is described as one declared over the typedef's target: the
// same P4Info and entries as with `enum bit<4>`, wherever the enum is used
// (key, constant entries, action parameter and argument, counter index,
// register value, digest field, value set, controller header field).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/a.json --p4runtime-files %t/a.txtpb --p4runtime-entries-files %t/a.e.txtpb %s
// RUN: FileCheck %s < %t/a.txtpb
// RUN: sed -e 's/^enum T /enum bit<4> /' -e 's/^enum T2 /enum bit<4> /' %s > %t/bits.p4
// RUN: %qzm-pna -o %t/b.json --p4runtime-files %t/b.txtpb --p4runtime-entries-files %t/b.e.txtpb %t/bits.p4
// RUN: diff %t/a.txtpb %t/b.txtpb
// RUN: diff %t/a.e.txtpb %t/b.e.txtpb
#include <core.p4>
#include <pna.p4>

typedef bit<4> T;
typedef T T2;
enum T E { A = 0, B = 1 }
enum T2 E2 { X = 2, Y = 3 }

@controller_header("packet_in")
header pin_h { E e; bit<4> pad; }
header h_t { bit<4> f; bit<4> g; }
struct headers_t { pin_h p; h_t h; }
struct learn_t { E e; bit<4> x; }
struct meta_t { E e; E2 e2; bit<8> b; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    value_set<E2>(4) vs;
    state start {
        pkt.extract(hdr.p);
        pkt.extract(hdr.h);
        transition select((E2)hdr.h.f) { vs: accept; default: accept; }
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, E>(16, PNA_CounterType_t.PACKETS) c;
    Register<E2, bit<8>>(16) r;
    Digest<learn_t>() d;
    action set(E e, E2 e2) { meta.e = e; hdr.h.g = (bit<4>)e2; d.pack({e, 1}); }
    table t {
        key = { meta.e : exact; meta.e2 : exact; }
        actions = { set; NoAction; }
        const entries = { (E.A, E2.Y) : set(E.B, E2.X); }
        default_action = set(E.B, E2.Y);
    }
    apply { t.apply(); c.count(meta.e); meta.e2 = r.read(meta.b); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.p); pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;

// CHECK-LABEL: tables {
// CHECK:      match_fields {
// CHECK-NEXT:   id: 1
// CHECK-NEXT:   name: "meta.e"
// CHECK-NEXT:   bitwidth: 4
// CHECK-NEXT:   match_type: EXACT
// CHECK-NEXT: }
// CHECK-NEXT: match_fields {
// CHECK-NEXT:   id: 2
// CHECK-NEXT:   name: "meta.e2"
// CHECK-NEXT:   bitwidth: 4
// CHECK-LABEL: serializable_enums {
// CHECK-NEXT:    key: "E"
// CHECK-NEXT:    value {
// CHECK-NEXT:      underlying_type {
// CHECK-NEXT:        bitwidth: 4
// CHECK-NEXT:      }
// CHECK-NEXT:      members {
// CHECK-NEXT:        name: "A"
// CHECK-NEXT:        value: "\000"
// CHECK-NEXT:      }
// CHECK-NEXT:      members {
// CHECK-NEXT:        name: "B"
// CHECK-NEXT:        value: "\001"
// CHECK-NEXT:      }
// CHECK-NEXT:    }
// CHECK-NEXT:  }
// CHECK-NEXT:  serializable_enums {
// CHECK-NEXT:    key: "E2"
// CHECK-NEXT:    value {
// CHECK-NEXT:      underlying_type {
// CHECK-NEXT:        bitwidth: 4
// CHECK-NEXT:      }
// CHECK-NEXT:      members {
// CHECK-NEXT:        name: "X"
// CHECK-NEXT:        value: "\002"
// CHECK-NEXT:      }
// CHECK-NEXT:      members {
// CHECK-NEXT:        name: "Y"
// CHECK-NEXT:        value: "\003"
// CHECK-NEXT:      }
