typedef bit<8> T;
struct S<X> { X f; }
control C(inout bit<8> x) {
    apply {
        for (bit<8> S in 1 .. 2) { x = x + ((S < 2) ? 8w1 : 8w0); }
        for (bit<8> T in 1 .. 2) x = x + T;
        T y = x;
        S<T> s = { f = y };
        x = s.f;
    }
}
