header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return main; }
action n() { }
table t { actions { n; } }
control main { apply(t); }
