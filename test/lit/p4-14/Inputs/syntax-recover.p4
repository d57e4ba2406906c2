table t {
    reads { h.f : exact; }
    size 5;
    max_size : 10;
}
action a() { modify_field(h.f 1); }
control c { apply(t) x; }
header_type ok_t { fields { f : 8; } }
junk;
