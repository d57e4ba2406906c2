header_type h_t { fields { a : 8; b : 16; } }
header h_t h;
parser start { extract(h); return ingress; }
action plus_valid() { modify_field(h.a, valid(h) + 1); }
table t { reads { h.a : exact; h.valid mask 1 : exact; } actions { plus_valid; } }
control ingress {
    if (h.a & valid(h) == 1) { apply(t); }
    if (h.a == valid(h)) { apply(t); }
    if (valid(h) == 1 or h.valid != 0) { apply(t); }
}
