// Value sets named like the start state, a parser parameter and a keyword.
header_type h_t { fields { f : 8; } }
header h_t h;
header h_t h2;
@pragma parser_value_set_size 2
parser_value_set start;
@pragma parser_value_set_size 2
parser_value_set packet;
@pragma parser_value_set_size 2
parser_value_set state;
parser start {
    extract(h);
    return select(h.f) { start : more; packet : more; state : ingress; default : ingress; }
}
parser more { extract(h2); return ingress; }
control ingress { }
