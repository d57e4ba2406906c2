// Constants whose written value no type made for the limit or for the
// value they were warned to become holds, where the sources are computed
// on as the numbers they hold.
header_type h_t {
    fields {
        a : 8;
        t : 8 (saturating);
        q : 7 (signed);
        s : 16 (signed);
    }
}
header h_t h;
parser start { extract(h); return ingress; }
action written() {
    subtract(h.t, h.q, -1000);
    add(h.t, -131072, h.s);
    add(h.t, h.s, -70000);
    max(h.a, -100000, h.s);
    min(h.a, 300, -1);
}
table t { actions { written; } }
control ingress { apply(t); }
