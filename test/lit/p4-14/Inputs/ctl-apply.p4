header_type h_t { fields { f : 8; g : 16; } }
header h_t h;
parser start { extract(h); return ingress; }
action a1() { }
action a2() { }
action a3() { }
table t1 { actions { a1; } }
table t2 { actions { a1; } }
table t3 { actions { a1; } }
table t4 { actions { a1; } }
table t5 { actions { a1; a2; a3; } }
table t6 { actions { a1; } }
table t7 { actions { a1; } }
table t8 { actions { a1; } }
table t9 { actions { a1; } }
control ingress {
    apply(t1) { hit { apply(t2); } }
    apply(t3) { miss { apply(t4); } }
    apply(t5) {
        a1, a2 { apply(t6); }
        default { }
    }
    if (valid(h) and h.f == 1) { apply(t7); } else { apply(t8); }
}
control egress { apply(t9); }
