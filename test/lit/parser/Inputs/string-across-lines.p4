@name("two
lines") const bit<8> a = 1;
