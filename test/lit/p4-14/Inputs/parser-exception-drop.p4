header_type h_t { fields { a : 8; } }
header h_t parser_drop;
parser_exception e { parser_drop; }
parser start { extract(parser_drop); return ingress; }
control ingress { }
