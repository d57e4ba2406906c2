// A register without a width has cells of the default width: a field of
// another width is read and written through the casts it needs.
header_type h_t { fields { k : 16; v : 8; } }
header h_t h;
parser start { extract(h); return ingress; }

register nowidth { width : 0; instance_count : 4; }

action touch() { register_read(h.k, nowidth, 1); register_write(nowidth, 2, h.v); }
table t { actions { touch; } }
control ingress { apply(t); }
