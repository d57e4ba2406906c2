header_type h_t { fields { a : 8; } }
header h_t h;
parser start { return InstanceType_0; }
parser InstanceType_0 { extract(h); return ingress; }
@pragma packet_entry
parser other { return ingress; }
control ingress { }
