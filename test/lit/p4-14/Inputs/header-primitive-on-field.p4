header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
header h_t hs[2];
parser start { extract(h); return ingress; }
action copy_fields() { copy_header(h.a, h.b); }
action copy_into_field() { copy_header(h.a, h); }
action copy_from_field() { copy_header(h, h.a); }
action add_field() { add_header(h.b); }
action remove_field() { remove_header(h.a); }
action add_stack() { add_header(hs); }
action add_parameter(v) { add_header(v); }
action copy_stack_element() { copy_header(hs[1], h); remove_header(hs[0]); }
table t {
    reads { h.a : exact; }
    actions { copy_fields; copy_into_field; copy_from_field; add_field; remove_field; add_stack; add_parameter; copy_stack_element; }
}
control ingress { apply(t); }
