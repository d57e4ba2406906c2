// Statements of controls, actions and functions.
enum Color { Red, Green }
header H { bit<8> a; bit<16> b; bit<32> c; }
struct S { H h; H[4] stack; bit<8> i; }
extern Ext { Ext(); void run<T>(in T x); bit<8> get(); }
control Sub(inout S s) { apply { } }
control Gen<T>(inout T t) { apply { } }

bit<8> f(in bit<8> x) {
    for (bit<8> i = 0, bit<8> j = 1; i < 4; i = i + 1, j = j + 1) ;
    for (; true; ) { break; }
    for (x = 0; x < 3; x = x + 1) { continue; }
    for (bit<8> k in 0 .. 7) { }
    for (@unroll bit<8> k in 8w0 .. 8w1) { }
    @loop for (bit<8> v in x) { }
    for (Color e in Color) { }
    return x;
}

control C(inout S s) {
    Ext() e;
    action a1() { exit; }
    action a2(bit<8> v) { s.i = v; return; }
    table t { actions = { a1; a2; } }
    apply {
        s.h.a = 1;
        s.h.a *= 2;
        s.h.a /= 2;
        s.h.a %= 2;
        s.h.a += 2;
        s.h.a -= 2;
        s.h.a |+|= 2;
        s.h.a |-|= 2;
        s.h.a <<= 2;
        s.h.a >>= 2;
        s.h.a &= 2;
        s.h.a |= 2;
        s.h.a ^= 2;
        s.stack[0].a = 1;
        s.h.c[7:0] = 8w1;
        s.h.c[s.i +: 8] = 8w2;
        (s.h).b = 3;
        this.e.get();
        e.run<bit<8>>(s.h.a);
        e.run(s.h.a);
        s.h.setValid();
        Sub.apply(s);
        Gen<S>.apply(s);
        ;
        if (s.h.a == 0) if (s.h.b == 0) s.i = 1; else s.i = 2;
        if (s.i == 3) { } else { exit; }
        switch (t.apply().action_run) {
            a1:
            a2: { s.i = 4; }
            default: { }
        }
        switch (s.i) { 1: { } }
        {
            bit<8> inner = f(s.i);
            const bit<8> K = 4;
            Ext() localExt;
            s.i = inner + K;
        }
        @atomic { s.i = 0; }
    }
}
