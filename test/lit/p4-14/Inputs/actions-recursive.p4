header_type h_t { fields { f : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action leaf() { modify_field(h.f, 3); }
action caller() { leaf(); }
action self() { add_to_field(h.f, 1); self(); }
table t1 { actions { caller; self; } }
control ingress { apply(t1); }
