header_type t { fields { f : 8; } }
header t h;
action a() { sub(); }
control sub { }
control ingress { sub(); }
