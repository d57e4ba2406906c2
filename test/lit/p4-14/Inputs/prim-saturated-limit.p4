// Constant amounts past a saturating field's largest value.
header_type h_t { fields { u : 8 (saturating); a : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action limits() {
    add_to_field(h.u, 300);
    add_to_field(h.u, -300);
    subtract_from_field(h.u, 0x1ff);
    subtract_from_field(h.u, -256);
    add_to_field(h.u, 255);
    add_to_field(h.a, 300);
}
action sources() {
    add(h.u, h.u, 300);
    add(h.u, 300, h.u);
    subtract(h.u, h.u, 300);
    subtract(h.u, h.u, -300);
    subtract(h.u, 300, h.u);
}
table t { actions { limits; sources; } }
control ingress { apply(t); }
