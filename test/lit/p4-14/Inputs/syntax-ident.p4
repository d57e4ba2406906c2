header_type h_t { fields { f : 8; } }
foo bar;
