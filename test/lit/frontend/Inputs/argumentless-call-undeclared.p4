#include <core.p4>
header h_t { bit<8> a; }
control C(inout h_t h);
package Pkg(C c);
control Impl(inout h_t h) {
    apply {
        missing[1].setInvalid();
        g();
        h.setValid();
    }
}
Pkg(Impl()) main;
