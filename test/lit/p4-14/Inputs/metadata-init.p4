header_type m_t { fields { f : 8; g : 8; } }
metadata m_t m { f : 1; g : 2 + 3; };
parser start { return ingress; }
control ingress { }
