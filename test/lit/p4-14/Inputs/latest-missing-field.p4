header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
parser start {
    extract(h);
    return select(latest.c) { 1 : ingress; default : ingress; }
}
control ingress { }
