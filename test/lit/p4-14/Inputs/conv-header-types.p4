header_type t { fields { f : 8; } }
header missing_t h;
metadata tab m;
header later_t early;
table tab { actions { a; } }
action a() { no_op(); }
header_type later_t { fields { f : 8; } }
action b() { modify_field(undeclared.f, 1); }
