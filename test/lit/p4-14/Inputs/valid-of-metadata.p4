// valid() of a metadata instance.
header_type m_t { fields { f : 8; } }
metadata m_t meta;
parser start { return ingress; }
action a() { modify_field(meta.f, 1); }
table t { actions { a; } }
control ingress {
    if (valid(meta)) {
        apply(t);
    }
}
control egress { }
