// Every kind of declaration once; parses without a message.
header_type h_t {
    fields {
        f : 8;
        g : 16 (signed, saturating);
        v : *;
    }
    length : f * 2;
    max_length : 32;
}
header_type m_t { fields { x : 8; } }
header h_t h;
header h_t hs[2];
metadata m_t m;
field_list fl { h.f; payload; }
field_list_calculation c { input { fl; } algorithm : crc16; output_width : 16; }
calculated_field h.g { update c if (valid(h)); verify c; }
parser_value_set pvs;
parser start { extract(h); m.x = h.f; return select(h.f, latest.g) { 1, 2 : next; 3 mask 0xF : parse_error; default : ingress; } }
parser next { set_metadata(m.x, current(0, 8)); return ingress; }
counter cnt { type : packets; direct : t; }
meter mtr { type : bytes; result : m.x; instance_count : 4; }
register r { width : 8 + 8; instance_count : 2; attributes : signed, saturating; }
primitive_action p4_prim(a, b);
action a(x, y) { p4_prim(x, y); h.f = x; h.add_header(); }
action_profile ap { actions { a; } size : 16; dynamic_action_selection : sel; }
action_selector sel { selection_key : c; selection_mode : fair; selection_type : resilient; }
table t {
    reads { h.f : exact; h.g mask 0xFF : ternary; h : valid; h.valid mask 1 : exact; }
    actions { a; }
    default_action : a();
    size : 1024;
    support_timeout : true;
}
control ingress {
    if (h.valid and not (m.x == 1 or h.f > 2)) { apply(t) { a, hit { apply(t); } default { } } }
    else egress();
}
control egress { }
extern_type T {
    attribute a { type : int; expression_local_variables { int n, k } optional; }
    attribute b { type : string; }
    method m(in bit<8> x, optional out int y) { reads { h } writes { m } }
}
extern T inst { a : h.f + 1 f(n) 3; b { 1 2 } }
