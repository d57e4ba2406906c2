// Apply cases that name actions renamed in the output: "set" is a P4_16
// reserved word, and "mark" is also the name of a table declared first.
header_type h_t { fields { f : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
table mark { reads { h.f : exact; } actions { keep; } }
action set(v) { modify_field(h.f, v); }
action mark(v) { modify_field(h.f, v); }
action keep() { }
table t1 { reads { h.f : exact; } actions { set; mark; keep; } }
control ingress {
    apply(t1) {
        set, mark { apply(mark); }
        keep { }
    }
}
control egress { }
