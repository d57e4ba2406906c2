header_type h_t { fields { a : 4294967304; b : 2147483648; c : 8; } }
header h_t h;
field_list fl { h.c; }
field_list_calculation calc { input { fl; } algorithm : crc16; output_width : 4294967312; }
parser start { extract(h); return ingress; }
control ingress { }
