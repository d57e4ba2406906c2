header_type t { fields { f : 8; } }
header t h;
action a() { no_op(); }
table shared { actions { a; } }
table once { actions { a; } }
table unused { actions { a; } }
control ingress { apply(shared); apply(once); apply(once); sub(); }
control sub { apply(unused); common(); }
control orphan { apply(unused); }
control egress { apply(shared); common(); }
table both_pipes { actions { a; } }
control common { apply(both_pipes); apply(both_pipes); }
