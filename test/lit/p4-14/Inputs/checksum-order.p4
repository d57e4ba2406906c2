// outer.csum covers the whole of z_inner, z_inner.csum included: it must
// be computed after z_inner.csum, as declared, though its name sorts first.
header_type h_t { fields { a : 16; csum : 16; } }
header h_t outer;
header h_t z_inner;
header h_t m_last;
field_list inner_fl { z_inner.a; }
field_list outer_fl { outer.a; z_inner; }
field_list last_fl { m_last.a; }
field_list_calculation inner_calc { input { inner_fl; } algorithm : csum16; output_width : 16; }
field_list_calculation outer_calc { input { outer_fl; } algorithm : csum16; output_width : 16; }
field_list_calculation last_calc { input { last_fl; } algorithm : csum16; output_width : 16; }
calculated_field z_inner.csum { verify inner_calc; update inner_calc; }
calculated_field outer.csum { verify outer_calc; update outer_calc; }
calculated_field m_last.csum { verify last_calc; update last_calc; }
parser start { extract(outer); extract(z_inner); extract(m_last); return ingress; }
control ingress { }
