action a() { no_op();
