#include <core.p4>
control C(inout bit<8> x) {
    action a() {}
    table t {
#if CASE == 2
        key = { x : exact; }
#else
        key = { x : ternary; }
#endif
        actions = { a; }
#if CASE == 1
        const entries = { priority=1: 1 : a(); }
#elif CASE == 2
        entries = { priority=1: 1 : a(); }
#elif CASE == 3
        entries = { 1 : a(); priority=2: 2 : a(); }
#elif CASE == 4
        entries = { priority=(-1): 1 : a(); }
#elif CASE == 5
        entries = { priority=(0x100000000): 1 : a(); }
#elif CASE == 11
        entries = { priority=4294967296: 1 : a(); }
#elif CASE == 6
        largest_priority_wins = false;
        entries = { priority=(4294967295): 1 : a(); 2 : a(); }
#elif CASE == 7
        priority_delta = 2147483648;
        entries = { 1 : a(); 2 : a(); 3 : a(); }
#elif CASE == 8
        entries = { priority=1: 1 : a(); 2 : a(); }
#elif CASE == 9
        priority_delta = -1;
        entries = { 1 : a(); }
#elif CASE == 10
        largest_priority_wins = 1;
        entries = { 1 : a(); }
#endif
    }
    apply {}
}
