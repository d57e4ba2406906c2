// The payload is taken in by a list that names, two levels down, a list
// with payload; a list that names only plain lists stays without it.
header_type udp_t { fields { srcPort : 16; dstPort : 16; len : 16; csum : 16; } }
header_type tag_t { fields { a : 16; b : 16; csum : 16; } }
header udp_t udp;
header tag_t tag;
parser start { extract(udp); extract(tag); return ingress; }

field_list udp_body { udp.len; payload; }
field_list udp_ports { udp.srcPort; udp.dstPort; udp_body; }
field_list udp_all { udp_ports; }
field_list_calculation udp_csum { input { udp_all; } algorithm : csum16; output_width : 16; }
calculated_field udp.csum { verify udp_csum; update udp_csum; }

field_list tag_b { tag.b; }
field_list tag_all { tag.a; tag_b; }
field_list_calculation tag_csum { input { tag_all; } algorithm : csum16; output_width : 16; }
calculated_field tag.csum { update tag_csum; }

action forward() { }
table t { actions { forward; } }
control ingress { apply(t); }
