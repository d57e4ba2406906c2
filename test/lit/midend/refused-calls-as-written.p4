// REQUIRES: p4include
// A refused extern call is quoted as the program writes it: its arguments
// are not shown folded (8w1 for 1 or for a named constant, 8w3 for 2 + 1).
// RUN: %not %qzm-pna -o %t.json -DHOLE %s 2>&1 | FileCheck --check-prefix=HOLE --implicit-check-not=error: %s
// RUN: %not %qzm-pna -o %t.json -DNESTED %s 2>&1 | FileCheck --check-prefix=NESTED --implicit-check-not=error: %s
// RUN: %not %qzm-pna -o %t.json -DRESULT %s 2>&1 | FileCheck --check-prefix=RESULT --implicit-check-not=error: %s
// RUN: %not %qzm-pna -o %t.json -DLIST %s 2>&1 | FileCheck --check-prefix=LIST --implicit-check-not=error: %s
// RUN: %not %qzm-pna -O0 -o %t.json -DHOLE %s 2>&1 | FileCheck --check-prefix=HOLE --implicit-check-not=error: %s
// An instance with a hole in its arguments is named, as before.
// RUN: %not %qzm-pna -o %t.json -DINSTANCE %s 2>&1 | FileCheck --check-prefix=INSTANCE --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct inner_t { bit<8> q; }
struct nested_t { inner_t i; bit<8> r; }
struct meta_t { bit<8> x; }
struct data_t { bit<8> v; }

const bit<8> ONE = 1;

extern void fill(@optional in bit<8> first, @optional in bit<8> second, in bit<8> last);
extern void take(out nested_t n, in bit<8> k);
extern inner_t make(in bit<8> k);
extern Gadget {
    Gadget(@optional bit<8> first, bit<8> last);
    void go();
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#ifdef INSTANCE
    Gadget(last = 2) g;
// INSTANCE: refused-calls-as-written.p4([[# @LINE-1]]): [--Werror=target-error] error: C.g: optional parameter first left out before a later argument is not supported on this target
#endif
    action set(bit<8> v) { hdr.h.a = v; }
    action learn() {
#ifdef LIST
        add_entry("set", { ONE }, (ExpireTimeProfileId_t)1);
// LIST: refused-calls-as-written.p4([[# @LINE-1]]): [--Werror=unsupported] error: { ONE }: add_entry takes its action data as a struct value; pass a variable or an expression of a struct type, not a list or a structure without a type
#endif
    }
    table t {
        key = { hdr.h.a : exact; }
        actions = { set; learn; }
        add_on_miss = true;
        default_action = learn();
    }
    apply {
        t.apply();
#ifdef HOLE
        fill(second = hdr.h.b, last = ONE);
// HOLE: refused-calls-as-written.p4([[# @LINE-1]]): [--Werror=target-error] error: fill(second = hdr.h.b, last = ONE): optional parameter first left out before a later argument is not supported on this target
#endif
#ifdef NESTED
        nested_t n;
        take(n, 1);
// NESTED: refused-calls-as-written.p4([[# @LINE-1]]): [--Werror=target-error] error: take(n, 1): extern functions with 'out' nested struct argument (n) not supported
        hdr.h.b = n.i.q;
#endif
#ifdef RESULT
        inner_t m;
        m = make(2 + 1);
// RESULT: refused-calls-as-written.p4([[# @LINE-1]]): [--Werror=target-error] error: make(2 + 1): functions or methods returning structures are not supported on this target
        hdr.h.b = m.q;
#endif
#ifdef INSTANCE
        g.go();
#endif
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
