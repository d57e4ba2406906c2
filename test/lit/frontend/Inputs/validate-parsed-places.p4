extern E { E(); }
header H { bit<8> f; }
struct S { bit<8> f; bit<8> g; }
control C(inout H h, inout S s) {
    action a() { E() inAction; h.f = 1; }
    apply {
        s = { f = 1, ... };
        s = { f = 1, g = 2, ... };
        s = { 1, ..., 2 };
        s = { 1, ... };
        if (h.f == 1) { E() nested; }
    }
}
bit<8> g() { E() inFunction; return 1; }
control D(inout H h) {
    apply { for (bit<8> i in 1 .. 2) { if (i == 1) { continue; } } }
}
