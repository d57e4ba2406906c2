// Saturating fields given sources that their own type does not hold: a
// signed amount for an unsigned field, wider fields, a constant past a
// signed field's range; and a source that fits, converted as before.
header_type h_t {
    fields {
        t : 8 (saturating);
        s : 8 (signed);
        u : 4 (signed, saturating);
        p : 4;
        w : 16;
    }
}
header h_t h;
parser start { extract(h); return ingress; }
action amounts() {
    add_to_field(h.t, h.s);
    subtract_from_field(h.u, h.w);
    add_to_field(h.u, 100);
    add_to_field(h.t, h.p);
}
action sources() {
    add(h.t, h.w, h.t);
    subtract(h.u, h.s, h.p);
    subtract(h.t, h.w, 256);
    add(h.u, -1, h.s);
}
table t { actions { amounts; sources; } }
control ingress { apply(t); }
