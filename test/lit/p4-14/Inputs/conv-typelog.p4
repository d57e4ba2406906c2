header_type t { fields { a : 8; b : 16; s : 8; } }
header t h;
counter cnt { type : packets; instance_count : 1024; }
action act(x, y) { add(h.b, h.a, h.b); modify_field(h.a, x); count(cnt, y); }
action wr(z) { modify_field(z, h.a); }
action sh(d) { modify_field_with_shift(d, h.b, 1, 255); }
table tab { actions { act; wr; sh; } }
control ingress { if (h.a and h.b == h.a) { apply(tab); } }
parser start { return ingress; }
