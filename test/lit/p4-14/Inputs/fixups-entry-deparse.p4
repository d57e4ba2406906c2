// Packets entering at tunnel or probe carry headers that no path from
// start extracts: the deparser emits them too, each before what follows it.
header_type h_t { fields { f : 8; } }
header h_t outer;
header h_t tun;
header h_t inner;
header h_t probe_tag;
parser start { extract(outer); return ingress; }
@pragma packet_entry
parser tunnel { extract(tun); return parse_inner; }
parser parse_inner { extract(inner); return ingress; }
@pragma packet_entry
parser probe { extract(probe_tag); return parse_inner; }
control ingress { }
