parser_exception e { return x; }
