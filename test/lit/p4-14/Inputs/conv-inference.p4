header_type t { fields { f : 8; g : 16; } }
header t h;
action a4() { modify_field(h.f); }
action a5() { drop(1); }
action a6(x, y) { modify_field(h.f, x); modify_field(h.g, y); }
action a7() { a6(1, 2, 3); }
action a8() { a6(1); }
action a9() { add(h.f, h.f, h.g); clone_i2e(1, 2, 3); modify_field_with_shift(h.f, h.g, 1); }
table tab { actions { a4; a5; a7; a8; a9; } }
control ingress { if ((h.f == 1) + 1 == 2) { apply(tab); } }
