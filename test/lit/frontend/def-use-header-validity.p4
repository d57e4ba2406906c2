// REQUIRES: p4include
// How header validity follows the program: setValid() on one member of a
// union makes the other members invalid; setInvalid() on a stack element of a
// computed index changes nothing, while setValid() on it makes every element
// valid; assigning a header or a struct copies validity, the invalid value
// makes a header invalid, an extern or a function writing it (a function
// that calls setValid() on its inout parameter) makes it valid; a header valid on one
// branch only may be invalid after the join; a header or union tested with
// isValid() counts as valid where the test holds, and push_front() and
// pop_front() leave every element of the stack counting as valid.
// RUN: %qzm-toy --Wdisable=uninitialized-use %s 2>&1 | FileCheck --implicit-check-not=warning: %s
#include <core.p4>
header h_t { bit<8> f; }
header g_t { bit<8> g; }
header_union u_t { h_t h; g_t g; }
struct s_t { h_t a; h_t b; }
extern void use(in bit<8> x);
extern void make(out h_t h);
void validate(inout h_t h) { h.setValid(); }
control C(inout h_t[2] st, in bit<8> i, in bool c) {
    apply {
        u_t u;
        u.g.setValid();
        u.h.setValid();
        use(u.h.f);
        // CHECK: def-use-header-validity.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header u.g
        use(u.g.g);
        st[i].setInvalid();
        use(st[0].f);
        h_t[2] local;
        local[i].setValid();
        use(local[1].f);
        h_t x;
        h_t y;
        x.setValid();
        y = x;
        use(y.f);
        y = (h_t){#};
        // CHECK: def-use-header-validity.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header y
        use(y.f);
        make(y);
        use(y.f);
        y.setInvalid();
        validate(y);
        use(y.f);
        s_t s;
        s_t t;
        s.a.setValid();
        t = s;
        use(t.a.f);
        // CHECK: def-use-header-validity.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header t.b
        use(t.b.f);
        h_t z;
        if (c) {
            z.setValid();
            z.f = 1;
        }
        // CHECK: def-use-header-validity.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header z
        use(z.f);
        if (z.isValid()) {
            use(z.f);
        }
        h_t[2] pushed;
        pushed[0].setInvalid();
        pushed.push_front(1);
        use(pushed[0].f);
        h_t[2] popped;
        popped.pop_front(1);
        use(popped[1].f);
        u_t w;
        w.h.setInvalid();
        if (w.isValid()) {
            use(w.g.g);
        }
    }
}
control Ct(inout h_t[2] st, in bit<8> i, in bool c);
package Pk(Ct c);
Pk(C()) main;
