// Field modification and packet fate.
header_type h_t {
    fields {
        a : 8;
        b : 16;
        c : 32;
        s : 8 (saturating);
        i : 8 (signed);
    }
}
header_type m_t {
    fields {
        x : 8;
        y : 16;
        flag : 1;
        len : 32;
    }
}
header h_t h;
metadata m_t m;

parser start {
    extract(h);
    return ingress;
}

action widen() { modify_field(m.y, h.a); }
action one_run() { modify_field(h.b, m.y, 0xff00); }
action two_runs() { modify_field(h.b, m.y, 0x0f0f); }
action no_bits() { modify_field(h.b, m.y, 0); }
action shifted() { modify_field_with_shift(h.b, m.y, 4, 0x0ff0); }
action shifted_signed() { modify_field_with_shift(h.i, m.y, 4, 0xff); }
action conditional() { modify_field_conditionally(m.x, m.flag, h.a); }
// A condition of several bits holds when any of them is set.
action wide_condition() { modify_field_conditionally(m.x, h.a, h.a); }
// A signed condition field too.
action signed_condition() { modify_field_conditionally(m.x, h.i, h.a); }
action minus_one() { add_to_field(h.a, -1); }
action signed_minus_one() { add_to_field(h.i, -1); }
action saturated_destination() { add_to_field(h.s, 1); }
action saturated_value() { add_to_field(h.a, h.s); }
action saturated_subtraction() { subtract_from_field(h.a, h.s); }
action plain_subtraction() { subtract_from_field(m.y, 3); }
action uniform() { modify_field_rng_uniform(m.y, 0, 100); }
action rng() { modify_field_from_rng(m.y, 8); }
action rng_masked() { modify_field_from_rng(m.y, 8, 0xff00); }
action rng_masked_again() { modify_field_from_rng(h.c, 4, 0xf); }
action nothing() { no_op(); }
action dropped() { drop(); }
action marked() { mark_for_drop(); }
action leave() { exit(); }
action cut() { truncate(m.len); }
action cut_constant() { truncate(64); }

table field_ops {
    actions {
        widen; one_run; two_runs; no_bits; shifted; shifted_signed; conditional; wide_condition;
        signed_condition;
        minus_one; signed_minus_one; saturated_destination; saturated_value;
        saturated_subtraction; plain_subtraction;
    }
}
table fate {
    actions {
        uniform; rng; rng_masked; rng_masked_again; nothing; dropped; marked;
        leave; cut; cut_constant;
    }
}

control ingress {
    apply(field_ops);
    apply(fate);
}
