@pragma dropme here
@pragma keep 1, abc, x.y, -2
table t { size : 1; }
parser start { return ingress; }
control ingress { }
