header_type h_t { fields { f : 8; } }
header h_t h;
parser_value_set pvs;
action a() { }
action_profile ap { actions { a; } }
table t { action_profile : ap; }
parser start { extract(h); return select(KEY) { 1 : ingress; default : ingress; } }
control ingress { apply(t); }
