// Parser functions named like the parser's parameters or a type the
// conversion declares.
header_type h_t { fields { f : 8; } }
header h_t h;
header h_t h2;
metadata h_t m;
parser start {
    extract(h);
    return select(h.f) { 1 : packet; 2 : hdr; 3 : headers; default : meta; }
}
parser packet { extract(h2); return ingress; }
parser hdr { set_metadata(m.f, h.f); return ingress; }
parser headers { return ingress; }
parser meta { set_metadata(m.f, 2); return ingress; }
control ingress { }
