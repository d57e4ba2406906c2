// An initializer block, a table's key and an entry are quoted as the
// program wrote them and an entries list is named by its property, not by
// their classes ('BlockStatement', 'Key', 'EntriesList', 'Entry'); a block
// too long to quote is named by its instance. Each case is compiled on its
// own.
// RUN: cpp -undef -nostdinc -P -DCASE=1 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C1 --implicit-check-not=error:
// RUN: cpp -undef -nostdinc -P -DCASE=2 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C2 --implicit-check-not=error:
// RUN: cpp -undef -nostdinc -P -DCASE=3 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C3 --implicit-check-not=error:
// RUN: cpp -undef -nostdinc -P -DCASE=4 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C4 --implicit-check-not=error:
// RUN: cpp -undef -nostdinc -P -DCASE=5 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C5 --implicit-check-not=error:
// RUN: cpp -undef -nostdinc -P -DCASE=6 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C6 --implicit-check-not=error:
match_kind { exact }
action NoAction() { }
action n() { }
action d() { }
extern NoAbs { NoAbs(); }
control Sub() { apply { } }
control C(inout bit<8> x) {
#if CASE == 1
    NoAbs() short = { void h() { } };
// C1: error: { void h() { } }: instance initializers for extern without abstract methods
#elif CASE == 2
    NoAbs() long = {
// C2: error: long: instance initializers for extern without abstract methods
        void h() {
        }
        void k() {
        }
        void l() {
        }
    };
#elif CASE == 3
    Sub() long = {
// C3: error: long: initializers only allowed for extern instances
        void h() {
        }
        void k() {
        }
        void l() {
        }
    };
#elif CASE == 4
    table t { actions = { n; } const entries = { 1 : n(); } key = { x : exact; } }
// C4: error: entries: Entries list must be after table key key = { x : exact; }
#elif CASE == 5
    table t {
        actions = { n; }
        const entries = {
// C5: error: entries: Entries list must be after table key key = { x : exact; }
            1 : n();
            2 : n();
            3 : n();
            4 : n();
            5 : n();
        }
        key = { x : exact; }
    }
#elif CASE == 6
    table t { key = { x : exact; } actions = { n; @defaultonly d; } const entries = { 1 : d(); } }
// C6: error: 1 : d(): Action marked with defaultonly used in table
#endif
    apply { }
}
