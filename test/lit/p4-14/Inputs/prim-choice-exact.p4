// min and max whose sources only fit a type wider than the destination's:
// of two signednesses, or a constant too large for the destination; two
// that need no wider type; and two fields of one unsigned type wider than a
// signed destination.
header_type h_t {
    fields {
        a : 8;
        b : 4;
        p : 4;
        s : 8 (signed);
        ss : 16 (signed);
        c : 12 (signed);
        w : 16;
        v : 16;
    }
}
header h_t h;
parser start { extract(h); return ingress; }
action choices() {
    min(h.b, h.s, h.a);
    max(h.a, h.ss, h.b);
    min(h.c, h.c, 12345);
    max(h.b, 0, h.a);
    min(h.a, h.a, -1);
    max(h.s, h.w, h.v);
}
table t { actions { choices; } }
control ingress { apply(t); }
