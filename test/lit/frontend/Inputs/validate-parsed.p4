extern E {
    E(in bit<8> x);
    void m();
}
extern F { bit<8> F(); }
header H { bit<8> z; bit<0> ok; varbit<0> v; }
parser P(out H h) {
    state accept { transition reject; }
    state start { transition accept; }
}
parser NoStart(out H h) {
    state s { transition accept; }
}
control C(inout H h)(in bit<8> k) {
    E(1) local;
    action a() { exit; return; }
    table t { key = {} }
    table u { actions = { a; } }
    apply {
        E(1) e2;
        break;
        continue;
        for (bit<8> i = 0; i < 2; i = i + 1) { if (i == 1) { break; } continue; }
        switch (h.z) { default: {} 1: {} }
        switch (h.z) { default: {} default: {} }
        switch (h.z) { 1: {} default: {} }
        switch (h.z) { default: {} 1: {} default: {} }
    }
}
bit<8> f() { exit; return 1; }
bit<8> f() { return 2; }
action a() {}
action a() {}
action f() {}
@name("x") @name("y") control C2(inout H h) { apply {} }
control C3(in bit<8> x)(bit<8> x) { apply {} }
@a @a @b[k=1] @b control C4() { apply {} }
@u @u[k=1] @u control C5() { apply {} }
