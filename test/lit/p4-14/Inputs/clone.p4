// Copies of the packet with the metadata they keep, and digests.
header_type h_t { fields { a : 32; b : 16; } }
header_type m_t { fields { session : 16; port : 9; mark : 8; } }
header h_t h;
metadata m_t m;
parser start { extract(h); return ingress; }
field_list keep { m.mark; m.port; }
field_list again { m.mark; }
field_list learn { h.a; m.port; h.b; m.mark; }
action mirror(session) { clone_ingress_pkt_to_egress(session, keep); }
action mirror_short() { clone_i2e(m.session); }
action mirror_egress() { clone_egress_pkt_to_egress(7, keep); clone_e2e(8); }
action resubmit_all() { resubmit(again); }
action resubmit_none() { resubmit(); }
action recirculate_keep() { recirculate(again); }
action learn_one() { generate_digest(1, learn); }
action learn_two() { generate_digest(m.mark, learn); }
table t { actions { mirror; mirror_short; resubmit_all; resubmit_none; learn_one; learn_two; } }
table e { actions { mirror_egress; recirculate_keep; } }
control ingress { apply(t); }
control egress { apply(e); }
