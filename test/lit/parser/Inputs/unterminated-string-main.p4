#include "unterminated-string-inc.p4"
@name("c") const bit<8> C = 3;
