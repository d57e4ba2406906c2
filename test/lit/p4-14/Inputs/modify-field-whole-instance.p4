header_type h_t { fields { a : 8; b : 8; } }
header_type g_t { fields { a : 16; } }
header_type m_t { fields { x : 8; } }
header h_t h;
header g_t g;
metadata m_t m;
parser start { extract(h); extract(g); return ingress; }
action header_from_field() { modify_field(h, h.a); }
action field_from_header() { modify_field(h.a, h); }
action metadata_from_field() { modify_field(m, h.a, 3); }
action header_from_other() { modify_field(h, g); }
action header_copied() { modify_field(h, h); }
table t { reads { h.a : exact; } actions { header_from_field; field_from_header; metadata_from_field; header_from_other; header_copied; } }
control ingress { apply(t); }
