header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
parser_exception p4_pe_bad { parser_drop; }
parser start {
    extract(h);
    return select(latest.a) {
        1 : ingress;
        default : bad;
    }
}
parser bad { set_metadata(h.b, 0); parse_error p4_pe_bad; }
action a() { modify_field(h.b, 1); }
table t { actions { a; } default_action : a(); }
control ingress { apply(t); }
