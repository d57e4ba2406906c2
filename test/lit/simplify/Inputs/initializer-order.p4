#include <core.p4>
control C(inout bit<8> x, inout bool b) {
    action a() { }
    table t { actions = { a; } }
    apply {
        bool h = !t.apply().hit;
        b = h;
    }
}
package Main();
Main() main;
