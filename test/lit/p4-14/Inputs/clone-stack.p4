// A kept field list names a whole header whose type is also a stack's:
// the header's fields get the list's annotation, and the mid end must not
// meet the FieldLists enum again after it has gone.
header_type h_t { fields { a : 8; } }
header h_t h;
header h_t s[2];
parser start { extract(h); extract(s[next]); return ingress; }
field_list keep { h; }
action again() { recirculate(keep); }
table t { actions { again; } }
control ingress { apply(t); }
