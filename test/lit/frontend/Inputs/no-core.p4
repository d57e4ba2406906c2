control C(inout bit<8> x) {
    action a() {}
    table t1 { actions = { a; } }
    table t2 { actions = { a; } }
    apply {}
}
