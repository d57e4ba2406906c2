const bool p1 = a & b == c;
const bool p2 = a == b < c;
const bit<8> p3 = a ++ b * c;
const bit<8> p4 = -a.b;
const bit<8> p5 = a ? b : c ? d : e;
const bit<8> p6 = f<bit<8>>(x);
const bool p7 = a < b;
control C() {
    table t {
        const entries = { 1 : a(); (2, _) : b(); }
    }
    apply { if (x) if (y) s1(); else s2(); }
}
