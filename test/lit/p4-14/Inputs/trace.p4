header h_t h;
