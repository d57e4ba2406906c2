header_type t { fields { f : 8; g : 16; } }
header t h;
metadata t m;
action a1() { modify_field(h.nofield, 1); }
action a2() { modify_field(nothing.f, 1); }
action a3() { modify_field(h.f, somename); }
action a4() { modify_field(h.f); }
action a5() { drop(1); }
action a6(x, y) { modify_field(h.f, x); modify_field(h.g, y); }
action a7() { a6(1, 2, 3); }
action a8() { a6(1); }
action a9() { modify_field(latest.f, 1); }
control ingress { if ((h.f == 1) + 1 == 2) { } }
