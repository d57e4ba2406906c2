// Table attributes that P4_14 does not define, naming an action profile, a
// header instance and one of its fields, next to one with a number.
header_type h_t { fields { f : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action a() { }
action_profile prof { actions { a; } }
table t {
    colour : prof;
    shape : h;
    size_hint : h.f;
    weight : 3;
    actions { a; }
}
control ingress { apply(t); }
