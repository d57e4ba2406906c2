header_type h_t { fields { f : 8 ' 0x1F; } }
header_type g_t { fields { f : 8'; } }
