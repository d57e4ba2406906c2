// A packet entry point in a program without a parser start.
header_type h_t { fields { t : 8; } }
header h_t h;
@pragma packet_entry
parser p { extract(h); return ingress; }
control ingress { }
