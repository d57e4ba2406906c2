// Arguments of action calls. Each case is compiled on its own: an action
// call stops checking once any error has been reported.
// RUN: cpp -undef -nostdinc -P -DCASE=1 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C1
// RUN: cpp -undef -nostdinc -P -DCASE=2 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C2
// RUN: cpp -undef -nostdinc -P -DCASE=3 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C3
// RUN: cpp -undef -nostdinc -P -DCASE=4 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C4
// RUN: cpp -undef -nostdinc -P -DCASE=5 %s | %not %typecheck-driver - 2>&1 | FileCheck %s --check-prefix=C5
control C(inout bit<8> x) {
    action a(inout bit<8> y, bit<8> z) { y = z; }
    apply {
#if CASE == 1
        a(x, 1, 2);
// C1: error: a(x, 1, 2): Too many arguments for action
#elif CASE == 2
        a(x, w = 1);
// C2: error: w = 1: No parameter named w
#elif CASE == 3
        a(y = x, y = x);
// C3: error: y = x: parameter y is bound more than once
#elif CASE == 4
        a(x, y = x);
// C4: error: y = x: parameter y is bound more than once
#elif CASE == 5
        a(z = 1);
// C5: error: a(z = {{.*}}): Parameter y must be bound
#endif
    }
}
