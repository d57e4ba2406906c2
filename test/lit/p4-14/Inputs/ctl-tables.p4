header_type h_t { fields { f : 8; g : 16; } }
header h_t h;
parser start { extract(h); return ingress; }
action a1() { }
action a2(x) { modify_field(h.f, x); }
action a3() { }
counter cnt { type : packets; direct : counted; }
action only() { }
counter cnt2 { type : packets; direct : lone; }
action_profile prof { actions { a1; a3; } }
table keyed {
    reads { h.f : exact; h.g mask 0xff : ternary; h : valid; h.g : range; }
    actions { a1; a3; }
    default_action : a2;
    size : 1024;
}
table fixed { actions { a1; } const default_action : a2(7); }
table bare { actions { a1; } }
table counted { actions { a1; a3; } }
table lone { actions { only; } }
table profiled { reads { h.f : exact; } action_profile : prof; }
control ingress {
    apply(keyed);
    apply(fixed);
    apply(bare);
    apply(lone);
    apply(counted) { a1 { apply(profiled); } }
}
