header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action header_added() { add_to_field(h, h.a); }
table t { reads { h.a : exact; } actions { header_added; } }
control ingress { apply(t); }
