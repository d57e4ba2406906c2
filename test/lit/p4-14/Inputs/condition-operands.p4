header_type h_t { fields { a : 8; b : 16; f : 1; g : 7; } }
header h_t h;
parser start { extract(h); return ingress; }
action from_valid() { modify_field(h.a, valid(h)); }
action from_comparison() { modify_field(h.a, h.b > 1); }
action added_valid() { add(h.a, h.b, valid(h)); }
action added_comparison() { add_to_field(h.a, h.a == 1 and h.b == 2); }
action conditional() { modify_field_conditionally(h.a, h.b == 1, 3); }
action flagged() { modify_field(h.f, valid(h)); add(h.f, h.f, h.a == 1); }
table t { reads { h.a : exact; } actions { from_valid; from_comparison; added_valid; added_comparison; conditional; flagged; } }
control ingress { if (valid(h) == 1 and valid(h) != 0) { apply(t); } }
