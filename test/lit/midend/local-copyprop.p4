// REQUIRES: p4include
// Copy propagation puts the value last assigned to a variable in place of
// its reads and removes the local variables and assignments that became
// dead. Side-effecting calls and list values are not tracked; a write
// forgets the values that overlap or read what it writes; branches keep a
// value only where both agree. A table key reads the value its variable
// held at the application. The mid end's policy leaves any method named
// read at its use.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,SimplifyDefUse,Inline --top4 "MidEnd_.*_LocalCopyPropagation" --dump %t %s
// RUN: FileCheck %s --input-file %t/local-copyprop-0001-P4::VESKA::PnaNicMidEnd_*_LocalCopyPropagation.p4
// RUN: %qzm-toy -T local_copyprop:3 --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,SimplifyDefUse,Inline %s 2>&1 | FileCheck --check-prefix=LOG %s
// LOG:      DoLocalCopyPropagation working on control Copies
// LOG:      propagating value for t{{.*}}: a
// LOG:      Can't copyprop count(){{.*}} due to side effects
// LOG:      removing dead local t
// LOG:      DoLocalCopyPropagation finished control Copies
// LOG:      will propagate value into table key k{{.*}}: hdr.h.f
// LOG:      different values used in different applies for key d{{.*}}
// LOG:      policy rejects propagation of r{{.*}}: store{{.*}}.read()
#include <core.p4>
header H { bit<8> f; bit<8> g; }
header_union U { H a; H b; }
struct Hdrs { H h; H[2] s; U u; }
extern Store {
    Store();
    @noSideEffects bit<8> read();
    @noSideEffects bit<8> peek();
    bit<8> next();
}
extern bit<8> count();
control C(inout Hdrs hdr, inout bit<8> a, inout bit<8> b, inout bit<1> i);
package Top(C c);

// CHECK-LABEL: control Copies(
control Copies(inout Hdrs hdr, inout bit<8> a, inout bit<8> b, inout bit<1> i) {
    apply {
        // CHECK:      apply {
        // CHECK-NEXT:     b = a;
        bit<8> t = a;
        b = t;
        // y = x; x = y: the second becomes x = x and goes; y is dead.
        bit<8> y = hdr.h.f;
        hdr.h.f = y;
        // A value read by its own assignment, a call with side effects and a
        // list are not tracked.
        // CHECK-NEXT:     a = a + 8w1;
        // CHECK-NEXT:     hdr.h.g = a;
        a = a + 1;
        hdr.h.g = a;
        // CHECK-NEXT:     v{{.*}} = count();
        // CHECK-NEXT:     hdr.h.f = v{{.*}};
        bit<8> v = count();
        hdr.h.f = v;
    }
}

// CHECK-LABEL: control Overlaps(
control Overlaps(inout Hdrs hdr, inout bit<8> a, inout bit<8> b, inout bit<1> i) {
    apply {
        // A write of h.g keeps y = h.f; a write of h forgets it.
        // CHECK:          [[Y:y.*]] = hdr.h.f;
        // CHECK-NEXT:     hdr.h.g = 8w1;
        // CHECK-NEXT:     a = hdr.h.f;
        // CHECK-NEXT:     hdr.h.setInvalid();
        // CHECK-NEXT:     b = [[Y]];
        bit<8> y = hdr.h.f;
        hdr.h.g = 1;
        a = y;
        hdr.h.setInvalid();
        b = y;
        // Members of a union share storage.
        // CHECK-NEXT:     [[Z:z.*]] = hdr.u.a.f;
        // CHECK-NEXT:     hdr.u.b.f = 8w2;
        // CHECK-NEXT:     a = [[Z]];
        bit<8> z = hdr.u.a.f;
        hdr.u.b.f = 2;
        a = z;
        // s[1] is tracked; a write of s[i] is a write of s.
        // CHECK-NEXT:     hdr.s[1].f = 8w3;
        // CHECK-NEXT:     b = 8w3;
        // CHECK-NEXT:     hdr.s[i].f = 8w4;
        // CHECK-NEXT:     a = hdr.s[1].f;
        hdr.s[1].f = 3;
        b = hdr.s[1].f;
        hdr.s[i].f = 4;
        a = hdr.s[1].f;
        // A value of several names is forgotten when any one of them, or a
        // container of one, is written, and kept when another name is.
        // CHECK-NEXT:     [[W:w.*]] = 8w3 + hdr.h.g;
        // CHECK-NEXT:     hdr.h.f = 8w6;
        // CHECK-NEXT:     a = 8w3 + hdr.h.g;
        // CHECK-NEXT:     hdr.h.setValid();
        // CHECK-NEXT:     hdr.h.f = 8w7;
        // CHECK-NEXT:     hdr.h.g = 8w8;
        // CHECK-NEXT:     b = [[W]];
        bit<8> w = b + hdr.h.g;
        hdr.h.f = 6;
        a = w;
        hdr.h = { 7, 8 };
        b = w;
    }
}

// CHECK-LABEL: control Branches(
control Branches(inout Hdrs hdr, inout bit<8> a, inout bit<8> b, inout bit<1> i) {
    apply {
        // A value both branches leave stays; one a branch assigns is lost.
        // CHECK:          [[X:x.*]] = 8w1;
        // CHECK-NEXT:     if (a == 8w1) {
        // CHECK-NEXT:         [[X]] = 8w2;
        // CHECK-NEXT:     }
        // CHECK-NEXT:     hdr.h.f = b;
        // CHECK-NEXT:     hdr.h.g = [[X]];
        bit<8> k = b;
        bit<8> x = 1;
        if (a == 1) {
            x = 2;
        }
        hdr.h.f = k;
        hdr.h.g = x;
        // A branch whose only statement went disappears with its if.
        // CHECK-NOT:      if (b == 8w3)
        if (b == 3) {
            a = a;
        }
        // CHECK:          if (!(b == 8w4)) {
        // CHECK-NEXT:         a = 8w5;
        // CHECK-NEXT:     }
        if (b == 4) a = a; else a = 5;
        // A value saved in a branch is forgotten by a write in that branch;
        // one saved before the if and kept by both branches is forgotten by
        // a write after it.
        // CHECK:          [[P:p.*]] = hdr.h.f;
        // CHECK-NEXT:     if (a == 8w6) {
        // CHECK-NEXT:         hdr.h.g = count();
        // CHECK-NEXT:         [[Q:q.*]] = hdr.h.g;
        // CHECK-NEXT:         hdr.h.g = 8w9;
        // CHECK-NEXT:         b = [[Q]];
        // CHECK:          hdr.h.f = 8w10;
        // CHECK-NEXT:     a = [[P]];
        hdr.h.f = count();
        bit<8> p = hdr.h.f;
        if (a == 6) {
            hdr.h.g = count();
            bit<8> q = hdr.h.g;
            hdr.h.g = 9;
            b = q;
        } else {
            hdr.s[0].f = 1;
        }
        hdr.h.f = 10;
        a = p;
    }
}

// CHECK-LABEL: control Keys(
control Keys(inout Hdrs hdr, inout bit<8> a, inout bit<8> b, inout bit<1> i) {
    bit<8> k;
    bit<8> m;
    action set() { hdr.h.g = 1; }
    action unused() { hdr.h.g = 2; }
    // The key reads h.f where k was assigned it.
    // CHECK:      table t{{.*}} {
    // CHECK-NEXT:     key = {
    // CHECK-NEXT:         hdr.h.f: exact
    table t { key = { k : exact; } actions = { set; } }
    // A constant is too complex for a key.
    // CHECK:      table u{{.*}} {
    // CHECK-NEXT:     key = {
    // CHECK-NEXT:         m{{.*}}: exact
    table u { key = { m : exact; } actions = { set; } }
    table never { key = { a : exact; } actions = { set; } }
    // Applied twice with the same value, a key reads it (the action writes
    // another field); with different values, the variable.
    bit<8> w;
    bit<8> d;
    // CHECK:      table twice{{.*}} {
    // CHECK-NEXT:     key = {
    // CHECK-NEXT:         hdr.h.f: exact
    table twice { key = { w : exact; } actions = { set; } }
    // CHECK:      table differ{{.*}} {
    // CHECK-NEXT:     key = {
    // CHECK-NEXT:         d{{.*}}: exact
    table differ { key = { d : exact; } actions = { set; } }
    apply {
        // CHECK:      apply {
        // CHECK-NEXT:     t{{.*}}.apply();
        // CHECK-NEXT:     m{{.*}} = 8w7;
        // CHECK-NEXT:     u{{.*}}.apply();
        // CHECK-NEXT:     twice{{.*}}.apply();
        // CHECK-NEXT:     twice{{.*}}.apply();
        // CHECK-NEXT:     d{{.*}} = hdr.h.f;
        // CHECK-NEXT:     differ{{.*}}.apply();
        // CHECK-NEXT:     d{{.*}} = hdr.h.g;
        // CHECK-NEXT:     differ{{.*}}.apply();
        k = hdr.h.f;
        t.apply();
        m = 7;
        u.apply();
        w = hdr.h.f;
        twice.apply();
        twice.apply();
        d = hdr.h.f;
        differ.apply();
        d = hdr.h.g;
        differ.apply();
    }
}

// CHECK-LABEL: control Policy(
control Policy(inout Hdrs hdr, inout bit<8> a, inout bit<8> b, inout bit<1> i) {
    Store() store;
    apply {
        // Both free of side effects, read stays at its use by the mid end's
        // policy while peek moves; next has side effects and is not tracked.
        // CHECK:          [[R:r.*]] = store{{.*}}.read();
        // CHECK-NEXT:     hdr.h.f = [[R]];
        // CHECK-NEXT:     hdr.h.g = store{{.*}}.peek();
        // CHECK-NEXT:     [[N:n.*]] = store{{.*}}.next();
        // CHECK-NEXT:     a = [[N]];
        bit<8> r = store.read();
        hdr.h.f = r;
        bit<8> p = store.peek();
        hdr.h.g = p;
        bit<8> n = store.next();
        a = n;
    }
}

// CHECK-LABEL: control StateChanges(
control StateChanges(inout Hdrs hdr, inout bit<8> a, inout bit<8> b, inout bit<1> i) {
    Store() store;
    Store() other;
    action advance() { store.next(); }
    table t { key = { a : exact; } actions = { advance; } default_action = advance; }
    apply {
        // peek may read what next changes: its value stays before a call
        // of next on its object, direct or through an action, while a call
        // on another object lets it move.
        // CHECK:          [[P:p.*]] = store{{.*}}.peek();
        // CHECK-NEXT:     store{{.*}}.next();
        // CHECK-NEXT:     hdr.h.f = [[P]];
        // CHECK-NEXT:     [[Q:q.*]] = store{{.*}}.peek();
        // CHECK-NEXT:     t{{.*}}.apply();
        // CHECK-NEXT:     hdr.h.g = [[Q]];
        // CHECK-NEXT:     [[S:s.*]] = store{{.*}}.peek();
        // CHECK-NEXT:     advance{{.*}}();
        // CHECK-NEXT:     a = [[S]];
        // CHECK-NEXT:     other{{.*}}.next();
        // CHECK-NEXT:     b = store{{.*}}.peek();
        bit<8> p = store.peek();
        store.next();
        hdr.h.f = p;
        bit<8> q = store.peek();
        t.apply();
        hdr.h.g = q;
        bit<8> s = store.peek();
        advance();
        a = s;
        bit<8> o = store.peek();
        other.next();
        b = o;
    }
}

// CHECK-LABEL: control Nested(
control Nested(inout Hdrs hdr, inout bit<8> a, inout bit<8> b, inout bit<1> i) {
    apply {
        // Values nest the values saved before them, a part twice: a write
        // of a name deep inside forgets every value that holds it, and one
        // of a name outside them forgets none.
        // CHECK:          [[V:v.*]] = a + 8w1 + (a + 8w1) + b;
        // CHECK-NEXT:     hdr.h.g = a + 8w1 + (a + 8w1) + b;
        // CHECK-NEXT:     a = 8w3;
        // CHECK-NEXT:     hdr.h.f = [[V]];
        bit<8> t = a + 1;
        bit<8> u = t + t;
        bit<8> v = u + b;
        hdr.h.g = v;
        a = 3;
        hdr.h.f = v;
    }
}

// CHECK-LABEL: control Parts(
control Parts(inout Hdrs hdr, inout bit<8> a, inout bit<8> b, inout bit<1> i) {
    apply {
        // A write of a whole header forgets what its fields were given.
        // CHECK:          hdr.h.f = 8w5;
        // CHECK-NEXT:     hdr.h = hdr.s[0];
        // CHECK-NEXT:     a = hdr.h.f;
        hdr.h.f = 5;
        hdr.h = hdr.s[0];
        a = hdr.h.f;
        // A write of a field forgets the value of the header that holds it.
        // CHECK-NEXT:     [[W:w.*]] = hdr.s[0];
        // CHECK-NEXT:     [[W]].f = 8w1;
        // CHECK-NEXT:     hdr.s[1] = [[W]];
        H w = hdr.h;
        w.f = 1;
        hdr.s[1] = w;
        // `a` is not a part of `ab`: a write of `a` keeps the values of `ab`
        // and `abc`; a write of `b`, which both read, forgets them.
        // CHECK-NEXT:     [[AB:ab.*]] = b;
        // CHECK-NEXT:     [[ABC:abc.*]] = b + 8w1;
        // CHECK-NEXT:     a = 8w3;
        // CHECK-NEXT:     hdr.h.g = b;
        // CHECK-NEXT:     hdr.h.f = b + 8w1;
        // CHECK-NEXT:     b = 8w4;
        // CHECK-NEXT:     hdr.s[0].f = [[AB]];
        // CHECK-NEXT:     hdr.s[0].g = [[ABC]];
        bit<8> ab = b;
        bit<8> abc = ab + 1;
        a = 3;
        hdr.h.g = ab;
        hdr.h.f = abc;
        b = 4;
        hdr.s[0].f = ab;
        hdr.s[0].g = abc;
        // Nested values: a write of h.g forgets the one that reads h.g, not
        // the one inside it that reads h.f only, at every later write too.
        // CHECK-NEXT:     [[Q2:q2.*]] = hdr.h.f + 8w1 + hdr.h.g;
        // CHECK-NEXT:     hdr.h.g = 8w3;
        // CHECK-NEXT:     hdr.h.g = 8w4;
        // CHECK-NEXT:     b = hdr.h.f + 8w1;
        // CHECK-NEXT:     a = [[Q2]];
        bit<8> q1 = hdr.h.f + 1;
        bit<8> q2 = q1 + hdr.h.g;
        hdr.h.g = 3;
        hdr.h.g = 4;
        b = q1;
        a = q2;
    }
}

control Pipe(inout Hdrs hdr, inout bit<8> a, inout bit<8> b, inout bit<1> i) {
    Copies() copies;
    Overlaps() overlaps;
    Branches() branches;
    Keys() keys;
    Policy() policy;
    StateChanges() stateChanges;
    Nested() nested;
    Parts() parts;
    apply {
        copies.apply(hdr, a, b, i);
        overlaps.apply(hdr, a, b, i);
        branches.apply(hdr, a, b, i);
        keys.apply(hdr, a, b, i);
        policy.apply(hdr, a, b, i);
        stateChanges.apply(hdr, a, b, i);
        nested.apply(hdr, a, b, i);
        parts.apply(hdr, a, b, i);
    }
}
Top(Pipe()) main;
