// Variables, constants, functions, actions, value sets and extern methods.
// RUN: cpp -undef -nostdinc -I%S/../../../p4include %s | %not %typecheck-driver - 2>&1 | FileCheck %s
#include <core.p4>

extern Counter { Counter(bit<32> size); void count(); }
extern Gen<T> { Gen(); T get(); }
struct G<T> { T f; }
const bit<8> good = 5;
const Counter bad = 1;
// CHECK-DAG: {{.*}}([[# @LINE-1]]): {{.*}}error: bad: Cannot declare constants of extern types
int three() { return 3; }
// CHECK-DAG: {{.*}}([[# @LINE-1]]): {{.*}}error: int: illegal return type for function three
string named() { return "n"; }
// CHECK-DAG: {{.*}}([[# @LINE-1]]): {{.*}}error: string: illegal return type for function named
extern Methods {
    Methods();
    string name();
// CHECK-DAG: {{.*}}([[# @LINE-1]]): {{.*}}error: string: illegal return type for method
    G get();
// CHECK-DAG: {{.*}}([[# @LINE-1]]): {{.*}}error: G: no type parameters supplied for return generic type
}
control C(inout bit<8> x) {
    Counter(32) counter;
    bit<8> init = 3;
    Counter c;
// CHECK-DAG: {{.*}}([[# @LINE-1]]): {{.*}}error: c: cannot declare variables of type 'Counter' (consider using an instantiation)
    string s;
// CHECK-DAG: {{.*}}([[# @LINE-1]]): {{.*}}error: s: Cannot declare variables with type string
    int i;
// CHECK-DAG: {{.*}}([[# @LINE-1]]): {{.*}}error: i: Cannot declare variables with type int
    G g;
// CHECK-DAG: error: Unspecified type parameters for struct G in g
    const bit<8> k = x;
// CHECK-DAG: {{.*}}([[# @LINE-1]]): {{.*}}error: x: Cannot evaluate initializer to a compile-time constant
    action a1(in bit<8> p, bit<8> q, out bit<8> r) { }
// CHECK-DAG: {{.*}}([[# @LINE-1]]): {{.*}}error: r: direction-less action parameters have to be at the end
    action a2(Counter cnt) { }
// CHECK-DAG: {{.*}}([[# @LINE-1]]): {{.*}}error: Counter: Action parameters cannot have extern types
    action a3(out string str) { }
// CHECK-DAG: {{.*}}([[# @LINE-1]]): {{.*}}error: str: a parameter with type string cannot have a direction
    apply { }
}
struct Key { bit<8> a; }
header Hdr { bit<8> a; }
parser P(packet_in pkt) {
    value_set<bit<16>>(4) vs16;
    value_set<Key>(4) vsKey;
    value_set<Hdr>(4) vsHdr;
// CHECK-DAG: {{.*}}([[# @LINE-1]]): {{.*}}error: Hdr: Illegal type for value_set element type
    state start { transition start; }
}
// CHECK: errors encountered
