header_type h_t { fields { a : 8; } }
header h_t h;
parser_value_set next_hop;
parser start { extract(h); return select(h.a) { next_hop : next_hop; default : ingress; } }
parser next_hop { return ingress; }
action fwd() { no_op(); }
action_profile fwd { actions { fwd; } size : 16; }
table t1 { reads { h.a : exact; } action_profile : fwd; }
action_profile meter { actions { fwd; } size : 4; }
table t2 { reads { h.a : exact; } action_profile : meter; }
control ingress { apply(t1); apply(t2); }
