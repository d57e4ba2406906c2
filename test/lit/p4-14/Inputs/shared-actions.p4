// One action, nop, in the tables of three controls and of a table with a
// direct counter; a second one, mark, in a counted table and another.
header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action nop() { }
action mark(v) { modify_field(h.b, v); }
counter hits { type : packets; direct : counted; }
table counted { reads { h.a : exact; } actions { nop; mark; } }
table plain { reads { h.b : exact; } actions { nop; mark; } }
table nested { reads { h.a : ternary; } actions { nop; } }
table late { reads { h.b : ternary; } actions { nop; } }
control sub { apply(nested); }
control ingress { apply(counted); apply(plain); sub(); }
control egress { apply(late); }
