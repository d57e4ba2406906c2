error { X, Y }
const bit<8> a = 1;
error { Y, Z }
