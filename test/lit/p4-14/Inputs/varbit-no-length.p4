header_type opt_t {
    fields {
        kind : 8;
        data : *;
    }
    max_length : 40;
}
header opt_t opt;

parser start {
    extract(opt);
    return ingress;
}

control ingress { }
