@name("ok") const bit<8> a = 1;
@name("not closed) const bit<8> b = 2;
const bit<8> c = 3;
