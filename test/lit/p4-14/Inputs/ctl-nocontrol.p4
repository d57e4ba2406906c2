header_type h_t { fields { f : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
control ingress {
    drop();
}
