// Loops, compound assignments, functions with generic parameters, header
// stacks and struct expressions.
#include <core.p4>

header h_t {
    bit<8> a;
    bit<8> b;
}

struct s_t {
    bit<8> x;
    bit<8> y;
}

struct hs_t {
    h_t[4] stack;
}

T id<T>(in T v) {
    return v;
}

control C(inout hs_t hs, inout s_t s);
package Top(C c);

control Impl(inout hs_t hs, inout s_t s) {
    action a(bit<8> v) {
        s.x += v;
        s.x -= 1;
        s.x *= 2;
        s.x &= 0xf;
        s.x |= 0x10;
        s.x ^= s.y;
        s.x <<= 1;
        s.x >>= 1;
        s.x |+|= 3;
        s.x |-|= 3;
    }

    apply {
        for (bit<8> i = 0; i < 4; i = i + 1) {
            if (i == 2) {
                continue;
            }
            s.x = s.x + i;
            if (s.x > 100) {
                break;
            }
        }
        for (bit<8> j = 0, bit<8> k = 1; j < k; j = j + 1, k = k - 1) {
        }
        for (bit<8> v in 1 .. 4) {
            s.y = s.y + v;
        }
        s = { x = 1, y = 2 };
        s = (s_t){ x = id(s.y), y = id<bit<8>>(s.x) };
        hs.stack[0].a = (bit<8>)s.x[3:0];
        hs.stack[1] = (h_t){#};
        hs.stack[2].setValid();
        s.x = s.x[3:0] ++ s.y[7:4];
        s.y = s.x[s.y +: 2] ++ 6w0;
        a(1);
        a(v = 2);
    }
}

Top(Impl()) main;
