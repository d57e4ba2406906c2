header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
@pragma packet_entry
parser START { return ingress; }
control ingress { }
