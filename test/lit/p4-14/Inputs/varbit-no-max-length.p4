header_type h_t {
    fields {
        len : 8;
        opts : *;
    }
    length : len;
}
header h_t h;
parser start {
    extract(h);
    return ingress;
}
control ingress { }
