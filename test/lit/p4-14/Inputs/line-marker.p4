# 12 "x.p4" 1
header h_t h
# 40 "y.p4
header h_t g
