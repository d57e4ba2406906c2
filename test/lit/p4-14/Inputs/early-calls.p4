// v1model functions called from the first lines of a P4_14 program.
header_type h_t { fields { a : 8; } }
header h_t h;
field_list fl { h.a; }
action a() { clone_ingress_pkt_to_egress(1, fl); truncate(64); modify_field_with_hash_based_offset(h.a, 0, c, 16); resubmit(fl); }
field_list_calculation c { input { fl; } algorithm : crc16; output_width : 8; }
parser start { extract(h); return ingress; }
table t { actions { a; } }
control ingress { apply(t); }
