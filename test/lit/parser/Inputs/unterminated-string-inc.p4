const bit<8> A = 1;
@name("a) const bit<8> B = 2;
