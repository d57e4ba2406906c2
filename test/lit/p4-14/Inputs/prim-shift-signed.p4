// shift_right of a source of the other signedness than its destination,
// and of one that fits the destination's type.
header_type h_t { fields { s : 4 (signed); p : 4; u : 8; a : 8; t : 8 (signed); w : 16; } }
header h_t h;
parser start { extract(h); return ingress; }
action shifts() {
    shift_right(h.u, h.s, 2);
    shift_right(h.t, h.a, 1);
    shift_right(h.w, h.a, 1);
    shift_right(h.t, h.s, 1);
}
table t { actions { shifts; } }
control ingress { apply(t); }
