// Bad counts of push and pop are the user's errors; the conversion goes on
// with a count of 1.
header_type h_t {
    fields {
        a : 8;
    }
}
header h_t h;
header h_t stk[4];

parser start {
    extract(h);
    return ingress;
}

action by_field() { push(stk, h.a); }
action zero() { pop(stk, 0); }
action too_many() { push(stk, 65536); }
action beyond_int() { pop(stk, 4294967296); }

table t {
    actions { by_field; zero; too_many; beyond_int; }
}

control ingress {
    apply(t);
}
