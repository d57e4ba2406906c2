// Table keys, action lists, default actions and entries. Each rejected case
// is compiled on its own, since the checks of calls stop after any error.
// RUN: cpp -undef -nostdinc -P %s | %typecheck-driver - 2>&1 | FileCheck %s --allow-empty --check-prefix=OK
// OK-NOT: {{.}}
// RUN: cpp -undef -nostdinc -P -DCASE=1 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C1
// RUN: cpp -undef -nostdinc -P -DCASE=2 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C2
// RUN: cpp -undef -nostdinc -P -DCASE=3 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C3
// RUN: cpp -undef -nostdinc -P -DCASE=4 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C4
// RUN: cpp -undef -nostdinc -P -DCASE=5 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C5
// RUN: cpp -undef -nostdinc -P -DCASE=6 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C6
// RUN: cpp -undef -nostdinc -P -DCASE=7 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C7
// RUN: cpp -undef -nostdinc -P -DCASE=8 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C8
// RUN: cpp -undef -nostdinc -P -DCASE=9 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C9
// RUN: cpp -undef -nostdinc -P -DCASE=10 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C10
// An error before a table, or in another of its entries, leaves the casts
// of literals to a new type or a serializable enum compile-time constants.
// RUN: cpp -undef -nostdinc -P -DCASE=11 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C11 --implicit-check-not=Werror
// RUN: cpp -undef -nostdinc -P -DCASE=12 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C12 --implicit-check-not=Werror
match_kind { exact, ternary }
action NoAction() { }
header H { bit<8> f; }
type bit<16> P_t;
enum bit<16> E_t { Z = 0 }
control C(inout bit<8> x, inout bit<16> w, inout H h) {
    action a(bit<8> v) { x = v; }
    action io(inout bit<8> y, bit<8> v) { y = v; }
    action n() { }
    @defaultonly action d() { }
    table ok {
        key = { x : exact; w : ternary; }
        actions = { a; n; io(x); @defaultonly d; }
        const entries = {
            (1, 2) : a(3);
            (2, 0x10 &&& 0xf0) : n();
            (_, _) : io(x, 4);
        }
        default_action = n;
    }
#if CASE == 1
    table t { key = { x : exact; } actions = { a(1); } }
// C1: error: 1: parameter v cannot be bound: it is set by the control plane
#elif CASE == 2
    table t { key = { h : exact; } actions = { n; } }
// C2: error: Key h field type must be a scalar type; it cannot be header H
#elif CASE == 3
    table t { key = { x : exact; } actions = { n; } default_action = a(1); }
// C3: error: a({{.*}}) not present in action list
#elif CASE == 4
    table t { actions = { a; } default_action = a; }
// C4: error: v: parameter should be assigned in call a()
#elif CASE == 5
    table t { actions = { n; } const entries = { 1 : n(); } }
// C5: error: Entries cannot be specified for a table with no key t
#elif CASE == 6
    table t { key = { x : exact; w : exact; } actions = { n; } const entries = { 1 : n(); } }
// C6: error: { 1 }: Size of entry keyset must match the table key set size
#elif CASE == 7
    table t {
        key = { x : exact; w : exact; }
        actions = { n; }
        const entries = { (x, 1) : n(); (w, x) : n(); }
    }
// C7: error: Key entry must be a compile time constant: x
// C7: error: Key entry must be a compile time constant: w
// C7: error: Key entry must be a compile time constant: x
#elif CASE == 8
    table t { key = { x : exact; } actions = { n; @defaultonly d; } const entries = { 1 : d(); } }
// C8: error: {{.*}}Action marked with defaultonly used in table
#elif CASE == 9
    table t { key = { x : exact; } actions = { io(x); } default_action = io(w, 1); }
// C9: error: {{.*}}argument does not match declaration in actions list
#elif CASE == 10
    table t { actions = { n; } const entries = { 1 : n(); } key = { x : exact; } }
// C10: error: {{.*}}Entries list must be after table key
#elif CASE == 11
    action bad() { x = true; }
// C11: [--Werror=type-error] error: 'x = true'
    action p(P_t q, E_t e) { }
    table t {
        key = { (P_t)w : exact; (E_t)w : ternary; }
        actions = { p; }
        const entries = { ((P_t)5, (E_t)6) : p((P_t)7, (E_t)8); }
        default_action = p((P_t)9, (E_t)10);
    }
#elif CASE == 12
    action p(P_t q, E_t e) { }
    table t {
        key = { (P_t)w : exact; (E_t)w : ternary; }
        actions = { p; }
        const entries = {
            ((P_t)1, 5 &&& true) : p((P_t)2, (E_t)3);
// C12: [--Werror=type-error] error: &&&: cannot be applied to expression 'true' with type 'bool'
            ((P_t)5, (E_t)6) : p((P_t)7, (E_t)8);
        }
        default_action = p((P_t)9, (E_t)10);
    }
#endif
    apply {
        switch (ok.apply().action_run) {
            a: { }
            n: { }
            default: { }
        }
        if (ok.apply().hit) { }
    }
}
