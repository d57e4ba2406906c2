header_type t { fields { f : 8; } }
header t h;
field_list fl { h.f; }
action a() { no_op(); }
action rc() { recirculate(3); }
action rs() { resubmit(a); }
action ok() { recirculate(fl); resubmit(fl); clone_ingress_pkt_to_egress(5); clone_i2e(5, fl); }
table tab { actions { a; rc; rs; ok; } }
control ingress { apply(tab); }
