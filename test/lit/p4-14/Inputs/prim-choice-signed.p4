// min and max of two signed sources into an unsigned field, and of two
// unsigned ones into a signed field.
header_type h_t {
    fields {
        a : 8;
        b : 16;
        s : 8 (signed);
        t : 16 (signed);
    }
}
header h_t h;
parser start { extract(h); return ingress; }
action choices() {
    max(h.a, h.s, h.t);
    min(h.a, h.s, h.s);
    min(h.s, h.a, h.b);
    max(h.s, h.a, h.t);
}
table t { actions { choices; } }
control ingress { apply(t); }
