header_type opt_t { fields { a : 8; v : *; w : *; } length : a; max_length : 10; }
header opt_t o;
parser start { extract(o); return ingress; }
control ingress { }
