// Checksum specs whose calculation cannot be used.
header_type h_t { fields { a : 16; csum : 16; } }
header h_t h;
parser start { extract(h); return ingress; }
field_list fl { h.a; }
field_list_calculation no_algorithm { input { fl; } output_width : 16; }
field_list_calculation no_list { input { missing; } algorithm : csum16; output_width : 16; }
calculated_field h.csum {
    verify nothere;
    update no_algorithm;
    update no_list;
}
action forward() { }
table t { actions { forward; } }
control ingress { apply(t); }
