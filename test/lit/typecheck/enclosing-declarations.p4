// Checks that depend on the declaration a node is in: deep inside nested
// statements, and right after that declaration ends.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s
match_kind { exact }
action NoAction() { }

action outer() { }
extern void ext<T>(in T v);
extern packet_in { void extract<T>(out T hdr); }
header H { bit<8> f; }
parser P(packet_in pkt, inout bit<8> x, inout H[2] st) {
    state start {
        pkt.extract(st.next);
        outer();
// CHECK-DAG: enclosing-declarations.p4([[# @LINE-1]]): {{.*}}error: outer(): Action calls are not allowed within parsers
        transition accept;
    }
}
bit<8> f(in bit<8> v) {
    if (v == 0) {
        if (v == 1) {
            outer();
// CHECK-DAG: enclosing-declarations.p4([[# @LINE-1]]): {{.*}}error: outer(): Functions cannot call actions
        }
    }
    return v;
}
bit<8> g(in bit<8> v) { return v; }
control C(inout bit<8> x, inout H[2] st) {
    table t { key = { x : exact; } actions = { outer; } }
    table self { key = { x : exact; } actions = { outer; } default_action = outer(); size = self.apply().hit ? 1 : 2; }
// CHECK-DAG: enclosing-declarations.p4([[# @LINE-1]]): {{.*}}error: self: Cannot refer to the containing table
    action a() {
        if (x == 0) {
            if (x == 1) {
                t.apply();
// CHECK-DAG: enclosing-declarations.p4([[# @LINE-1]]): {{.*}}error: t.apply(): apply cannot be called from actions
            }
        }
    }
    action b() { ext(x); }
    apply {
        if (x == 0) {
            if (x == 1) {
                if (x == 2) {
                    t.apply();
                    self.apply();
                    outer();
                    x = g(x);
                    ext(x);
                    st.next.f = 1;
// CHECK-DAG: enclosing-declarations.p4([[# @LINE-1]]): {{.*}}error: st.next: 'last', and 'next' for stacks can only be used in a parser
                    return;
                }
            }
        }
    }
}
// CHECK: 5 errors encountered
