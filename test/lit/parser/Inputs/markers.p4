# 1 "main.p4"
# 1 "<built-in>"
# 1 "main.p4"
# 1 "lib.p4" 1
const bit<8> a = 1;

# 4 "main.p4" 2
const bit<8> b = 2;
const bit<8> c = 3
