#include <core.p4>
control C(inout bit<8> x);
package Top(C c);
control Pipe(inout bit<8> x) {
    apply { x = x + 1; }
}
Top(Pipe()) main;
