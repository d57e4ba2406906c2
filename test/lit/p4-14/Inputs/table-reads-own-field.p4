table t { reads { t.f : exact; } }
parser start { return ingress; }
control ingress { apply(t); }
