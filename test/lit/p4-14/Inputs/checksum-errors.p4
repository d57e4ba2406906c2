// Checksum specs whose calculation cannot be used. (A calculation over an
// undeclared list is the type check's to report.)
header_type h_t { fields { a : 16; csum : 16; } }
header h_t h;
parser start { extract(h); return ingress; }
field_list fl { h.a; }
field_list_calculation no_algorithm { input { fl; } output_width : 16; }
calculated_field h.csum {
    verify nothere;
    update no_algorithm;
}
action forward() { }
table t { actions { forward; } }
control ingress { apply(t); }
