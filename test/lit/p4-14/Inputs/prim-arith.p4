// Arithmetic, bitwise and shift primitives.
header_type h_t {
    fields {
        a : 8;
        b : 16;
        c : 16;
        s : 16 (saturating);
        i : 16 (signed);
    }
}
header h_t h;

parser start {
    extract(h);
    return ingress;
}

action sum() { add(h.b, h.c, h.b); }
action saturated_sum() { add(h.s, h.b, h.c); }
action difference() { subtract(h.b, h.c, 1); }
action saturated_difference() { subtract(h.b, h.s, h.c); }
action bitwise() {
    bit_and(h.b, h.b, h.c);
    bit_or(h.b, h.b, h.c);
    bit_xor(h.b, h.b, h.c);
    bit_nand(h.b, h.b, h.c);
    bit_nor(h.b, h.b, h.c);
    bit_xnor(h.b, h.b, h.c);
    bit_andca(h.b, h.b, h.c);
    bit_andcb(h.b, h.b, h.c);
    bit_orca(h.b, h.b, h.c);
    bit_orcb(h.b, h.b, h.c);
}
action complement() { bit_not(h.b, h.c); }
action smallest() { min(h.b, h.b, h.c); }
action largest() { max(h.b, h.b, h.c); }
// Into a narrower field: compared at the sources' width, the result cut.
action narrow() { min(h.a, h.b, 3); max(h.a, h.b, h.c); }
action shifts() {
    shift_left(h.b, h.c, 3);
    shift_right(h.b, h.c, h.a);
}
action funnel() { funnel_shift_right(h.a, h.a, h.a, 4); }

table arith {
    actions {
        sum; saturated_sum; difference; saturated_difference; bitwise;
        complement; smallest; largest; narrow; shifts; funnel;
    }
}

control ingress {
    apply(arith);
}
