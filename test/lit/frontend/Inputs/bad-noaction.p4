action NoAction(bit<8> v) { }
control C(inout bit<8> x) {
    table t { actions = { NoAction(1); } }
    apply {}
}
