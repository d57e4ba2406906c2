header_type h_t { fields { t : 8; } }
header h_t a;
header h_t b;
header h_t stk[4];
header h_t unreached;

parser start { extract(a); return parse_b; }
parser parse_b { extract(b); return select(b.t) { 1 : start; 2 : parse_stack; default : ingress; } }
parser parse_stack { extract(stk[next]); return select(latest.t) { 1 : parse_stack; default : ingress; } }
parser parse_unreached { extract(unreached); return ingress; }

control ingress { }
