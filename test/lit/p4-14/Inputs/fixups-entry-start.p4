header_type h_t { fields { t : 8; } }
header h_t h;
@pragma packet_entry
parser start { extract(h); return ingress; }
control ingress { }
