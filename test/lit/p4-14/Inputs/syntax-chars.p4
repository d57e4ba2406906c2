header h_t $h;
header h_t g; header h_t # g;
