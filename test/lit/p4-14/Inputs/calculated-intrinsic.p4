header_type h_t { fields { a : 16; } }
header_type intrinsic_metadata_t { fields { mcast_grp : 16; } }
header h_t h;
metadata intrinsic_metadata_t intrinsic_metadata;
parser start { extract(h); return ingress; }
field_list fl { h.a; }
field_list_calculation c { input { fl; } algorithm : csum16; output_width : 16; }
calculated_field intrinsic_metadata.mcast_grp { verify c; }
control ingress { }
