header_type h_t { fields { type : 8; size : 8; } }
header h_t Header;
Header_type x;
