header_type h_t { fields { a : 8; } }
header_type m_t { fields { x : 8; f : 1; } }
header h_t h;
metadata m_t m;
parser start {
    extract(h);
    set_metadata(m.x, m);
    set_metadata(m.x, valid(h));
    set_metadata(m.x, h.a == 1);
    set_metadata(m.x, h.a + 1);
    set_metadata(m.f, valid(h));
    return ingress;
}
control ingress { }
