header_type h_t { fields { a : 8; } }
header h_t h;
@pragma parser_value_set_size -3
parser_value_set pvs;
parser start { extract(h); return select(h.a) { pvs : ingress; default : ingress; } }
control ingress { }
