header h_t h;
header_type h_t { fields { f : 8; } }
