// Tables: keys, actions, entries and other properties.
match_kind { exact, ternary, lpm }
header H { bit<8> a; bit<8> b; }
struct S { H h; }
control C(inout S s) {
    const bit<8> LOCAL = 1;
    action a() { }
    action b(bit<8> v) { s.h.b = v; }
    action c() { }
    action d() { }
    table t {
        key = { s.h.a : exact; s.h.b : lpm @name("b"); }
        actions = { a; b(1); @defaultonly c; .d; }
        const entries = {
            1 : a();
            (2, _) : b(2);
            (1, 2, 3) : b(3);
            priority = 10 : 3 : a() @note("x");
            const priority = (1 + 1) : (4, 5 &&& 0xf) : c();
            _ : a;
        }
        size = 1024;
        const default_action = a();
        @name("cnt") counters = 0;
        largest_priority_wins = false;
        apply = 1;
        state = 2;
        type = 3;
        priority = 4;
        S = 5;
    }
    table u { entries = { } key = { } actions = { } }
    apply { t.apply(); }
}
