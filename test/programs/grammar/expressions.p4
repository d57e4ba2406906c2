// Expressions, including the restricted ones of switch labels.
enum Color { Red, Green }
header H { bit<8> a; bit<8> b; }
struct S { H h; H[2] hs; bit<8> x; bit<16> y; bool f; }
extern E { E(); bit<8> m<T>(in T t); bit<8> n(in bit<8> a, in bit<8> b); }
extern X<T> { X(); }
extern bit<8> g<T>(in T t);
extern bit<8> k(in bit<8> a, in bit<8> b);
control Gen(inout S s) { apply { } }

control C(inout S s) {
    E() e;
    apply {
        s.x = 1;
        s.x = 8w0x1f;
        s.f = true || false && !s.f;
        s.x = s.x * 2 / 3 % 4 + 5 - 6 |+| 7 |-| 8;
        s.y = s.x ++ s.x;
        s.x = s.x << 1;
        s.x = s.x >> 1;
        s.f = s.x <= 1 || s.x >= 2 || s.x < 3 || s.x > 4 || s.x != 5 || s.x == 6;
        s.x = s.x & 1 ^ 2 | 3;
        s.x = ~s.x;
        s.x = -s.x;
        s.x = +s.x;
        s.x = s.f ? 8w1 : 8w2;
        s.x = s.h.a;
        s.x = s.hs[0].a;
        s.x = s.y[7:0];
        s.x = s.y[s.x +: 8];
        s.x = (s.x);
        s.x = (bit<8>)s.y;
        s.x = e.m<bit<8>>(s.x);
        s.x = g<bit<8>>(s.x);
        s.x = g<_, bit<8>>(s.x);
        s.x = g<void>(s.x);
        s.x = e.n(_, b = 2);
        s.x = k(a = _, b = s.x);
        s.h = {#};
        s.h = { 1, 2 };
        s.h = { 1, 2, };
        s.h = { };
        s.h = { a = 1, b = 2 };
        s.h = { a = 1, b = 2, };
        s.h = { a = 1, ... };
        s.h = { a = 1, ..., };
        s.h = ...;
        s.x = (bit<8>)Color.Red;
        s.f = error.NoError == error.NoError;
        s.f = this.e.n(1, 2) == 0;
        s.x = .k(1, 2);
        s.x = "text" == "text" ? 1 : 0;
        switch (s.x) {
            1: 8w2: s.x: s.h.a: s.hs[0].a: s.y[7:0]: s.y[0 +: 8]:
            "s": true: false: this: (s.x): !s.f: ~s.x: -s.x: +s.x:
            Color.Red: error.NoError: E(): (bit<8>)s.x:
            s.x * 1: s.x / 1: s.x % 1: s.x + 1: s.x - 1: s.x |+| 1: s.x |-| 1: s.x ++ s.x:
            s.x << 1: s.x >> 1: s.x <= 1: s.x >= 1: s.x < 1: s.x > 1: s.x != 1: s.x == 1:
            s.x & 1: s.x ^ 1: s.x | 1: s.f && s.f: s.f || s.f: s.f ? 1 : 2:
            k(1, 2): g<bit<8>>(s.x): X<bit<8>>(): {
            }
            default: { }
        }
    }
}
