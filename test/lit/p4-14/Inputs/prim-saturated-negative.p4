// A negative constant on a saturating field: the other operation with its
// magnitude, so that -1 moves the field by one towards its bound.
header_type h_t { fields { s : 8 (saturating); i : 8 (signed, saturating); } }
header h_t h;
parser start { extract(h); return ingress; }
action negative() {
    subtract_from_field(h.s, -1);
    add(h.s, h.s, -2);
    add(h.s, -3, h.s);
    subtract(h.s, h.s, -4);
    add(h.i, h.i, -5);
}
table t { actions { negative; } }
control ingress { apply(t); }
