header_type t { fields { f : 8; } }
header t standard_metadata;
table egress { actions { a; } }
action a() { no_op(); }
control ingress { }
control egress { }
