header_type h_t { fields { f : 8; } }
/* this comment
never ends
