header_type h_t { fields { a : 8; b : 8; for : 8; } }
header h_t h;
register r { width : 4; instance_count : 2; }
parser start { extract(h); return ingress; }
action n(state, state_0, x) { modify_field(h.a, state); modify_field(h.b, state_0); inner(x); }
action inner(enum) { modify_field(h.b, enum); }
action o(hdr, meta, tmp) { modify_field(h.a, hdr); modify_field(h.b, meta); register_read(h.a, r, 0); modify_field(h.b, tmp); }
action p(counter, value_set) { modify_field(h.a, counter); modify_field(h.for, value_set); }
table t { reads { h.a : exact; } actions { n; o; p; } }
control ingress { apply(t); }
