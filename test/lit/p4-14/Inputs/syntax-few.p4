header_type h_t { fields { f : 8; } }
header h_t foo bar;
