// Header and header-stack primitives.
header_type h_t {
    fields {
        a : 8;
        b : 8;
    }
}
header h_t h;
header h_t g;
header h_t stk[4];

parser start {
    extract(h);
    return ingress;
}

action validity() {
    add_header(g);
    remove_header(h);
}
action copy() { copy_header(g, h); }
action push_one() { push(stk); }
action push_three() { push(stk, 3); }
action push_beyond() { push(stk, 10); }
action pop_one() { pop(stk); }
action pop_two() { pop(stk, 2); }

table headers_t {
    actions { validity; copy; push_one; push_three; push_beyond; pop_one; pop_two; }
}

control ingress {
    apply(headers_t);
}
