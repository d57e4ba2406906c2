struct V { bit<8> a; varbit<16> v; }
control C() {
    apply { V x = { a = 1, ... }; }
}
